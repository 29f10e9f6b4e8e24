// Results of the wave-out and wave-in operations: 0 is success, anything else an error the
// caller reports (the numbers follow the sound layer's traditional codes).
#pragma once

#include <cstdint>

namespace waveio {

enum class WaveResult : uint32_t {
  Ok = 0,
  Error = 1,          // the device failed (the backend could not start or went away)
  BadDeviceId = 2,    // no device with this number (also: the machine has no sound devices)
  Allocated = 4,      // the device is in use
  InvalidHandle = 5,  // a closed or null device
  NoDriver = 6,       // no sound backend could be opened
  InvalidParam = 11,  // a null header, a header without data, a bad block size
  BadFormat = 32,     // the wave format is not one the device plays or records
  StillPlaying = 33,  // buffers are still queued (close, unprepare)
  Unprepared = 34,    // the header was not prepared
};

// A short English description for logs and message texts of our own layers.
const char* waveResultText(WaveResult result);

}  // namespace waveio
