// One mixer backend: the two volume faders of a sound card and the notification of their
// changes. Two exist: AlsaMixer (the machine's card) and VirtualMixer (built in).
#pragma once

#include <cstdint>
#include <functional>

namespace olvmixer {

enum class Fader { Speaker, Mic };

class MixerDevice {
 public:
  // Called with the fader that changed, from any thread (the caller's or the backend's).
  using Changed = std::function<void(Fader)>;

  virtual ~MixerDevice() = default;

  // Begins reporting changes (made by anyone) through `changed` until stop().
  virtual bool start(Changed changed) = 0;
  // No call of `changed` starts after stop() returns.
  virtual void stop() = 0;

  virtual uint32_t steps(Fader fader) = 0;  // values run 0 .. steps - 1
  virtual uint32_t value(Fader fader) = 0;
  virtual bool setValue(Fader fader, uint32_t value) = 0;  // value within the range
};

}  // namespace olvmixer
