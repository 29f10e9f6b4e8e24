// A buffer header handed to the wave devices: the caller owns the header and its data and keeps
// both alive until the device has returned the buffer (MM_WOM_DONE for output). The device
// sets the flags; a caller may treat a header whose flags word is 0 as free.
#pragma once

#include <cstdint>

namespace waveio {

struct WaveHeader {
  uint8_t* lpData = nullptr;     // the sound bytes in the device's format
  uint32_t dwBufferLength = 0;   // bytes at lpData
  uint32_t dwBytesRecorded = 0;  // input only: bytes filled
  uintptr_t dwUser = 0;          // the caller's value, untouched by the device
  uint32_t dwFlags = 0;          // kDone | kPrepared | kInQueue
  uint32_t dwLoops = 0;          // not used; kept for the caller

  static constexpr uint32_t kDone = 0x01;      // the device has finished with the buffer
  static constexpr uint32_t kPrepared = 0x02;  // prepared for the device
  static constexpr uint32_t kInQueue = 0x10;   // written and not yet returned
};

}  // namespace waveio
