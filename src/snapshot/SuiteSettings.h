// The settings file the panel shares with the suite's companion programs, Olvenna.ini in the
// user's configuration folder. The panel only reads it, once at creation, for one flag; the
// companions own the rest of it. A copy beside the program is never looked at.
#pragma once

#include <QString>

namespace snapshot {

// $XDG_CONFIG_HOME/Olvenna.ini; when XDG_CONFIG_HOME is unset, empty or not an absolute path,
// ~/.config/Olvenna.ini.
QString SuiteIniPath();

// [Function] Snapshot of the suite file: on unless the value is an integer equal to 0. A missing
// file, section or key, or a value that is not an integer, leaves it on. Section and key match
// in any letter case. The file is never written.
bool ReadSnapshotEnabled();

}  // namespace snapshot
