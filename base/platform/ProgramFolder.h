// Where the running program lives: the folder that holds it and its companions, skins and data.
// Folders here end in '/', so a file name is appended as it is.
#pragma once

#include <QString>

namespace platform {

// The folder of the running program's file, ending in '/'.
QString ProgramFolder();

// The folder part of `file` ("/opt/panel/Skyvane" gives "/opt/panel/"), ending in '/'; empty when
// `file` names no folder.
QString FolderOfFile(const QString& file);

}  // namespace platform
