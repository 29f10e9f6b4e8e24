// The built-in mixer: two faders of 32 steps held in memory. Used when the machine has no sound
// card and by the tests, which play "another mixer program" through setFromOutside().
#pragma once

#include <mutex>

#include "olvmixer/MixerDevice.h"

namespace olvmixer {

class VirtualMixer : public MixerDevice {
 public:
  static constexpr uint32_t kSteps = 32;

  bool start(Changed changed) override;
  void stop() override;
  uint32_t steps(Fader fader) override;
  uint32_t value(Fader fader) override;
  bool setValue(Fader fader, uint32_t value) override;

  // A change made by some other program: stored and reported like any other. False when out of
  // range.
  bool setFromOutside(Fader fader, uint32_t value);

 private:
  bool change(Fader fader, uint32_t value);

  std::mutex mutex_;
  uint32_t speaker_ = 24;  // 0..31
  uint32_t mic_ = 16;      // 0..31
  Changed changed_;        // set between start() and stop()
};

// The process's built-in mixer (the one MixerOpen uses when it chooses the built-in device).
VirtualMixer& virtualMixer();

}  // namespace olvmixer
