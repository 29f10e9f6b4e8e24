// State of the recording side of the panel: what the channel devices passed, and the running
// recording's limit and size (its clock and working files are the message session's).
#pragma once

#include <cstdint>

#include "outside/CaptureLibrary.h"

namespace app {

struct RecordingState {
  bool VideoToggleBusy = false;     // a video toggle is being processed; a second click is ignored
  bool AudioDeviceOK = false;       // the sound card passed both open tests
  bool VideoDeviceOK = false;       // the capture device started
  bool StartFaultShown = false;     // the last failed start has told the user why already
  HCAPWND CaptureHandle = nullptr;  // what the capture start gave; null while video is off
  bool FrameFormatKnown = false;    // the capture component has a picture format (its PBitmapInfo)
  bool RecordingAsExe = true;       // the mode the running (or last) recording was started in
  bool TimeLimitOn = false;         // the limit applies to the running recording
  bool TimeLimitReached = false;    // the running recording was stopped by the limit
  bool SoundWriteFailed = false;  // the sound recorder could not write all of the running recording
  double FileSizeKB = 0;          // shown in Label_FileSize
  double SoundBytes = 0;          // bytes the sound recorder has reported so far
};

}  // namespace app
