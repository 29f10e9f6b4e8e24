// The suite's companion programs that live in the panel's program folder, and where to find
// them. A companion counts as present when a file of its name exists there in any letter case
// (the suite's names come from a system that ignores case).
#pragma once

#include <QString>

namespace outside {

inline constexpr const char* kMailProgram = "OvMail.exe";        // the suite's mail program
inline constexpr const char* kMapiGoBetween = "ovMAPI.exe";      // hands mail to the user's client
inline constexpr const char* kWavePlayer = "_wp.exe";            // the older player's sound player
inline constexpr const char* kTalwenProgram = "Talwen.exe";      // card maker behind the Talwen button
inline constexpr const char* kAviPanelProgram = "OvAVIPanel.exe";  // the AVI panel
inline constexpr const char* kAlbumProgram = "OvAlbum.exe";      // the album; chooses the save dialog

// The full path of companion `name` in `programFolder` with the letter case found on disk, or
// empty when no regular file of that name exists there in any case.
QString CompanionPath(const QString& programFolder, const QString& name);

// True when CompanionPath finds the companion.
bool CompanionPresent(const QString& programFolder, const QString& name);

}  // namespace outside
