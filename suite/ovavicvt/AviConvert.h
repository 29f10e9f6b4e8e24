// The AVI converter library's operation as the panel calls it: 8-bit zero-terminated file names,
// the quality 1..100 and the window of the conversion dialog, which receives the progress
// messages of ovavicvt/ConvertMessages.h while the call runs.
#pragma once

#include <cstdint>

#include "platform/MessageWindow.h"

// Converts the AVI into a self-playing message at `target` with the player stub _VExtract.exe
// beside the running program. Non-zero when the message was written; on failure no file is left
// under the target name (an existing file there is kept as it was).
int32_t AviConvertExe(const char* source, const char* target, int32_t quality,
                      platform::WindowHandle window);
