// The built-in sound card: used when the machine has none, and always by the tests. Output
// consumes queued sound at the stream's real rate on the given clock (a buffer of 640 samples at
// 11025 Hz is played 59 ms after it started); input delivers a tone, silence or the sound of a
// WAV file at the real rate. With a ManualClock nothing moves until the clock is advanced;
// settle() then waits until every open stream has acted on the new time.
#pragma once

#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "waveio/SoundCard.h"

namespace waveio {

class VirtualSoundCard : public SoundCard {
 public:
  struct Options {
    uint32_t outputDevices = 1;  // 0: "no devices" (every output open fails with BadDeviceId)
    uint32_t inputDevices = 1;   // 0: no input devices
    uint32_t maxOpenOutputs =
        0;  // streams open at once per direction; 0: no limit (else Allocated)
    uint32_t maxOpenInputs = 0;
  };

  // What the input devices hear.
  enum class InputSource { Tone, Silence, File };

  explicit VirtualSoundCard(platform::Clock& clock = platform::systemClock());
  VirtualSoundCard(platform::Clock& clock, Options options);
  // Every stream opened on it must be closed first. With a manual clock, create and destroy the
  // card on the thread that advances the clock (its timer fires there).
  ~VirtualSoundCard() override;

  uint32_t outputDeviceCount() override;
  uint32_t inputDeviceCount() override;
  WaveResult openOutput(uint32_t device, const PcmParameters& pcmParameters,
                        OutputStream::Played played,
                        std::unique_ptr<OutputStream>& stream) override;
  WaveResult openInput(uint32_t device, const PcmParameters& pcmParameters,
                       InputStream::Captured captured,
                       std::unique_ptr<InputStream>& stream) override;

  // Input: a sine tone of `hz` with peak `amplitude` (0..32767). The default is 440 Hz at 8000.
  void setInputTone(double hz, int16_t amplitude);
  void setInputSilence();
  // Input: the sound of a WAV file (PCM 8/16-bit or GSM 6.10), mixed to mono and brought to the
  // stream's rate; silence after its end unless `loop`. False (source unchanged) when unreadable.
  bool setInputFile(const QString& path, bool loop = false);
  InputSource inputSource() const;

  // Keeps a copy of everything output streams play from now on (mono mix, per stream rate).
  void setRecordOutput(bool on);
  std::vector<int16_t> recordedOutput() const;

  // Waits (in real time, at most `realTimeout`, as a safety net) until every open stream has
  // handled everything due at the clock's current time. True when they all have. Streams closing
  // meanwhile on other threads wait for it; a device's own handler must not open or close
  // devices of this card.
  bool settle(std::chrono::milliseconds realTimeout = std::chrono::seconds(10));

  platform::Clock& clock() const { return clock_; }

  class Impl;  // shared state of the card and its streams

 private:
  platform::Clock& clock_;
  std::shared_ptr<Impl> impl_;
  std::unique_ptr<platform::Timer> timer_;  // wakes the streams as a non-real-time clock moves
};

}  // namespace waveio
