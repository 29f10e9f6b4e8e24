// The dialog templates the panel ships: SAVE_EXE_TEMPLATE, the band below the standard controls
// of the save dialog for messages (an album check box, its label and the album list).
#pragma once

#include "controls/TDialogTemplate.h"

namespace resources {

inline constexpr const char* kSaveExeTemplate = "SAVE_EXE_TEMPLATE";

controls::TDialogTemplate SaveExeTemplate();

// Puts the panel's templates into the program's template table (done when the panel is made).
void RegisterPanelTemplates();

}  // namespace resources
