// Where the stub's sound goes: a PCM stream that never blocks. The real one is the default ALSA
// device through libasound.so.2 loaded at run time; the built-in one consumes frames at the
// real rate on the stub's clock, for tests and machines without sound.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "SoundSource.h"
#include "StubClock.h"

namespace vextract {

class SoundOutput {
 public:
  virtual ~SoundOutput() = default;

  // Opens the stream for `layout`; false with a short reason.
  virtual bool open(const PcmLayout& layout, std::string& why) = 0;
  // Frames that can be written now without waiting.
  virtual uint64_t writable() = 0;
  // Writes whole frames; returns how many were taken (-1: the device failed).
  virtual int64_t write(std::span<const uint8_t> bytes) = 0;
  // Frames heard since the last start (-1: the device failed).
  virtual int64_t played() = 0;
  // Stops at once and forgets what is queued; start() begins a new stream (played() from 0).
  virtual void stop() = 0;
  virtual bool start() = 0;
};

// The default ALSA device; nothing, with `why` set, when libasound.so.2 cannot be loaded.
std::unique_ptr<SoundOutput> MakeAlsaOutput(std::string& why);

// Plays nowhere at the real rate: `queueMs` of sound fit in its queue.
std::unique_ptr<SoundOutput> MakeBuiltinOutput(const StubClock& clock, uint32_t queueMs = 250);

}  // namespace vextract
