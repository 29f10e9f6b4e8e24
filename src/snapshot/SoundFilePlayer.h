// Plays one sound file at a time through the wave-out layer without waiting for it: the file is
// read and handed to the device at once, and the device is closed when it reports the sound
// played. Starting another sound ends the one playing.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "outside/WaveLibrary.h"
#include "platform/MessageWindow.h"

namespace snapshot {

class SoundFilePlayer {
 public:
  SoundFilePlayer();
  ~SoundFilePlayer();  // a sound still playing stops
  SoundFilePlayer(const SoundFilePlayer&) = delete;
  SoundFilePlayer& operator=(const SoundFilePlayer&) = delete;

  // Starts the WAV file `path` (PCM or GSM 6.10, played as mono 16-bit). False, with nothing
  // playing, when the file is missing or unreadable or no output device opens.
  bool play(const QString& path);
  // True from a successful play() until the device has returned the sound.
  bool playing() const { return device_ != nullptr; }

 private:
  void stop();
  void played();

  platform::MessageWindow window_;  // receives the device's report of the finished buffer
  std::unique_ptr<outside::WaveOut> device_;
  outside::WaveHeader header_;
  std::vector<int16_t> samples_;
};

}  // namespace snapshot
