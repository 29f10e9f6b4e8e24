// State of recording and playback that other parts of the panel consult.
#pragma once

namespace app {

struct TransportState {
  bool Recording = false;  // a recording runs; the window cannot be dragged meanwhile
  bool Playing = false;
  bool VideoOn = false;  // live video is on
  bool AudioOn = false;
  bool RecordAsExe = false;     // record self-playing messages (true) or AVI files
  float RecordTimeLimit = 0;    // longest recording in whole minutes; 0: no limit
  int CompressionQuality = 70;  // quality in percent handed to the capture component
  bool RecordingSaved = true;   // false while a finished recording waits to be saved
  bool OpenedFromFile = false;  // the current message was opened from a file
};

}  // namespace app
