/*
 * Maps each result code to a fixed English text for logs and messages.
 */
#include "waveio/WaveResult.h"

namespace waveio {

const char* waveResultText(WaveResult result) {
  switch (result) {
    case WaveResult::Ok:
      return "no error";
    case WaveResult::Error:
      return "the sound device failed";
    case WaveResult::BadDeviceId:
      return "no such sound device";
    case WaveResult::Allocated:
      return "the sound device is in use";
    case WaveResult::InvalidHandle:
      return "the sound device is not open";
    case WaveResult::NoDriver:
      return "no sound driver";
    case WaveResult::InvalidParam:
      return "invalid parameter";
    case WaveResult::BadFormat:
      return "the sound format is not supported";
    case WaveResult::StillPlaying:
      return "buffers are still queued";
    case WaveResult::Unprepared:
      return "the buffer is not prepared";
  }
  // Reached only for values outside the named enumerators, such as an integer cast to WaveResult
  // that names no code.
  return "unknown sound error";
}

}  // namespace waveio
