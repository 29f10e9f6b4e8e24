// State of local playback: how the current recording plays and where a playback stands.
#pragma once

#include <cstdint>

namespace app {

struct PlaybackState {
  bool MediaOpen = false;         // MediaPlayer1 has a file open
  bool MediaContent = false;      // the current recording plays through MediaPlayer1 (AVI)
  bool PlayerReady = false;       // myPlayer has analysed MessageStream
  bool IgnoreNextNotify = false;  // the next media notification is swallowed (track-bar press)
  bool SeekInProgress = false;    // a message-player seek is being applied
  bool AviInset = false;          // Panel_Record was moved and shrunk for a smaller AVI
  bool PlayerDCTaken = false;     // myPlayer's window is the drawing target of a playback
  int TrackLength = 0;            // TrackBar1's maximum
};

}  // namespace app
