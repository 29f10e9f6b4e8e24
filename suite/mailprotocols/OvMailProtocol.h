// What the panel sends the suite's mail program OvMail.exe: one copy-data per mail to its
// window, wParam the panel's handle value, the file's full UTF-8 path followed by a zero byte
// that cbData counts. The reply is not examined.
#pragma once

#include <cstdint>

namespace mailprotocols {

inline constexpr const char* kOvMailClass = "TOVMAIL";  // the mail program's window class

// dwData of the copy-data: what the file is.
inline constexpr uint32_t kOvMailVideo = 1963;     // a video message (.exe)
inline constexpr uint32_t kOvMailSound = 1964;     // a sound message (.wav)
inline constexpr uint32_t kOvMailSnapshot = 1965;  // a still picture (.bmp)

}  // namespace mailprotocols
