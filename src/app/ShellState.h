// State of the application shell: where the program lives, its settings file and layout choice,
// the start-up hand-over and the window as a whole (dragging, overlay, closing).
#pragma once

#include <QString>

namespace app {

struct ShellState {
  QString ProgramFile;  // the running program file (its settings file is named after it)
  // Where things are, each with a trailing '/'. From the build folder all three are the
  // program's folder; installed, the program folder is read-only and the other two are the
  // user's own.
  QString ProgramFolder;   // the program's own files: stub, companions, skins, help, sounds
  QString DataFolder;      // the user's files: Data/Video, Data/Audio, Data/Snapshot, Data/Mail
  QString StateFolder;     // working files of a recording (and the only folder the close cleans)
  QString SettingsFile;    // where the settings are kept
  bool Installed = false;  // the user's folders are made (for the owner only) at the start
  QString SkinFolder;      // ProgramFolder + "Bmp/"
  QString IniFileName;     // the program's settings file, worked out when it is read or written
  int VdoSize = 0;         // size class: 0 small, 1 big, 2 VGA
  bool Panel_352x288 = true;
  // The user's camera, kept for the next start: its shown name and its stable identity (both
  // empty: none chosen, the first camera that opens is used). Only a camera that opened is kept.
  QString DeviceName;
  QString DeviceId;
  int SelectedDevice = 0;  // index of the device in use in the device list (-1: none)
  QString OpenDeviceId;    // identity of the camera live video runs on, or ran on last
  QString CommandLineFile;
  bool UseOpenDialog = true;
  bool Dragging = false;  // a drag of the window by its skin picture is in progress
  int DragStartX = 0;     // where the drag began, in the dragged picture's coordinates
  int DragStartY = 0;
  bool OverlayOn = false;        // overlay display requested from the keyboard
  bool CloseAccepted = false;    // the last close request went ahead
  bool ClosingOnSignal = false;  // the session or a signal ends the program: no questions
};

}  // namespace app
