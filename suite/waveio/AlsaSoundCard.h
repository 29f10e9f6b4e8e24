// The machine's sound through ALSA: one output and one input device, the named PCM devices
// ("default" goes through PulseAudio or PipeWire where the desktop runs them). A device counts
// as present when its PCM can be opened.
#pragma once

#include <string>

#include "waveio/SoundCard.h"

namespace waveio {

class AlsaSoundCard : public SoundCard {
 public:
  explicit AlsaSoundCard(std::string playbackDevice = "default",
                         std::string captureDevice = "default");

  uint32_t outputDeviceCount() override;
  uint32_t inputDeviceCount() override;
  WaveResult openOutput(uint32_t device, const PcmParameters& pcmParameters,
                        OutputStream::Played played,
                        std::unique_ptr<OutputStream>& stream) override;
  WaveResult openInput(uint32_t device, const PcmParameters& pcmParameters,
                       InputStream::Captured captured,
                       std::unique_ptr<InputStream>& stream) override;

  // True when the playback device can be opened now (the machine has sound output).
  bool available();

 private:
  std::string playback_;
  std::string capture_;
};

}  // namespace waveio
