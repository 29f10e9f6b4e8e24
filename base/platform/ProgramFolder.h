// Where the running program lives and where it keeps the user's files. Run from its build
// folder, everything lies beside the program: skins, companions, settings, data and working
// files. Installed (a layout marker lies beside the program), the program folder is read-only and
// shared by every user of the machine; each user's settings, messages and working files live in
// that user's own folders ($XDG_CONFIG_HOME, $XDG_DATA_HOME, $XDG_STATE_HOME).
// Folders here end in '/', so a file name is appended as it is.
#pragma once

#include <QProcessEnvironment>
#include <QString>

#include "platform/Status.h"

namespace platform {

// The file that marks an installed program folder. Its presence alone decides the layout, not
// whether the folder can be written (root can write anywhere).
inline constexpr const char* kInstalledLayoutMarker = "corvana-installed";
// The name of the program's own folder below each of the user's folders.
inline constexpr const char* kUserFolderName = "corvana";

// The three roots a caller chooses from, and the settings file.
struct ProgramFolders {
  QString program;       // the program's own files: stub, companions, skins, help, sounds
  QString data;          // the user's files: Data/Video, Data/Audio, Data/Snapshot, Data/Mail
  QString state;         // working files of a recording, kept until the close (and after a kill)
  QString settingsFile;  // the program's settings, named after the program file with ".INI"
  bool installed = false;
};

// The folders of `programFile` for a user with `environment` (XDG variables and HOME).
ProgramFolders FoldersOfProgram(const QString& programFile, const QProcessEnvironment& environment);

// The folders of the running program for the user running it.
ProgramFolders RunningProgramFolders();

// The folder of the running program's file, ending in '/'.
QString ProgramFolder();

// The folder part of `file` ("/opt/panel/Skyvane" gives "/opt/panel/"), ending in '/'; empty when
// `file` names no folder.
QString FolderOfFile(const QString& file);

// `file` with its extension replaced by ".INI" ("/opt/panel/Skyvane" gives
// "/opt/panel/Skyvane.INI").
QString SettingsFileOf(const QString& file);

// Makes `folder` and the folders above it that are missing, each for its owner only (0700); an
// existing folder is kept as it is. The failure names the folder and the reason.
Status MakeUserFolder(const QString& folder);

}  // namespace platform
