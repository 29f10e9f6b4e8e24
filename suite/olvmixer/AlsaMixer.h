// The machine's mixer through ALSA: the playback master ("Master", else the first control with
// a playback volume) and the capture control ("Capture", else "Mic", else the first with a
// capture volume) of one card. Changes from any program are noticed by a thread that waits on
// the mixer's events.
#pragma once

#include <alsa/asoundlib.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "olvmixer/MixerDevice.h"

namespace olvmixer {

class AlsaMixer : public MixerDevice {
 public:
  ~AlsaMixer() override;

  // Opens the mixer of `card` ("default", "hw:0", ...). False, with nothing kept open, when the
  // card has no mixer or neither volume control.
  bool open(const std::string& card = "default");

  bool start(Changed changed) override;
  void stop() override;
  uint32_t steps(Fader fader) override;
  uint32_t value(Fader fader) override;
  bool setValue(Fader fader, uint32_t value) override;

 private:
  snd_mixer_elem_t* element(Fader fader) const;
  void watch();
  static int elementEvent(snd_mixer_elem_t* element, unsigned int mask);

  std::mutex mutex_;  // guards every use of handle_
  snd_mixer_t* handle_ = nullptr;
  snd_mixer_elem_t* speaker_ = nullptr;  // has a playback volume, or null
  snd_mixer_elem_t* mic_ = nullptr;      // has a capture volume, or null
  Changed changed_;
  std::thread watcher_;
  int wakeFd_ = -1;  // eventfd that ends the watcher
  std::atomic<bool> stopping_{false};
};

}  // namespace olvmixer
