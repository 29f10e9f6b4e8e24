// A sound backend: how many output and input devices there are and how to open a 16-bit PCM
// stream on one. Two backends exist: AlsaSoundCard (the machine's default devices) and
// VirtualSoundCard (built in, timed by a platform::Clock). WaveOut and WaveIn sit on top.
#pragma once

#include <cstdint>
#include <memory>

#include "waveio/InputStream.h"
#include "waveio/OutputStream.h"
#include "waveio/WaveResult.h"

namespace waveio {

// The device number meaning "the default device" (device 0) for WaveOut and WaveIn.
inline constexpr uint32_t WAVE_MAPPER = 0xFFFFFFFFu;

class SoundCard {
 public:
  virtual ~SoundCard() = default;

  virtual uint32_t outputDeviceCount() = 0;
  virtual uint32_t inputDeviceCount() = 0;

  // Opens output device `device` (0 .. count - 1). On success `stream` is set and Ok returned.
  virtual WaveResult openOutput(uint32_t device, const PcmParameters& pcmParameters,
                                OutputStream::Played played,
                                std::unique_ptr<OutputStream>& stream) = 0;
  // Opens input device `device`; delivery begins with start().
  virtual WaveResult openInput(uint32_t device, const PcmParameters& pcmParameters,
                               InputStream::Captured captured,
                               std::unique_ptr<InputStream>& stream) = 0;
};

}  // namespace waveio
