// The suite's companion programs that live in the panel's program folder, and where to find
// them. A companion counts as present when a file of its name exists there in any letter case
// (the suite's names come from a system that ignores case).
#pragma once

#include <QString>

#include "platform/WindowRegistry.h"

namespace outside {

inline constexpr const char* kMailProgram = "OvMail.exe";    // the suite's mail program
inline constexpr const char* kMapiGoBetween = "ovMAPI.exe";  // hands mail to the user's client
inline constexpr const char* kWavePlayer = "_wp.exe";        // the older player's sound player
inline constexpr const char* kTalwenProgram = "Talwen.exe";  // card maker behind the Talwen button
inline constexpr const char* kAviPanelProgram = "OvAVIPanel.exe";  // the AVI panel
inline constexpr const char* kAlbumProgram = "OvAlbum.exe";  // the album; chooses the save dialog

// The full path of companion `name` in `programFolder` with the letter case found on disk, or
// empty when no regular file of that name exists there in any case.
QString CompanionPath(const QString& programFolder, const QString& name);

// True when CompanionPath finds the companion.
bool CompanionPresent(const QString& programFolder, const QString& name);

// How long the panel waits for a companion's window after starting it, and how often it looks.
inline constexpr int kCompanionWindowWaitMs = 10000;
inline constexpr int kCompanionWindowPollMs = 50;

// A companion's window as FindOrStartCompanion got it.
struct CompanionWindow {
  platform::RemoteWindow window;  // null: there is none
  bool started = false;           // no window was there, so the program was started
  unsigned startResult = 0;       // StartProgram's result when started
  bool startFailed() const { return started && startResult <= 31; }
};

// The first window of class `windowClass`. When there is none, starts companion `name` from
// `programFolder` (its letter case as found on disk) once, without a shell, and waits for a
// window of that class for at most `waitMs`; a failed start (31 or less) waits for nothing.
CompanionWindow FindOrStartCompanion(const QString& programFolder, const QString& name,
                                     const QString& windowClass,
                                     int waitMs = kCompanionWindowWaitMs);

}  // namespace outside
