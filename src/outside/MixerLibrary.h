// The panel's view of the mixer library: its control ids, the change notification it posts, and
// its five operations behind an interface, so a test can watch which calls the mixer component
// makes. olvMixerLibrary() is the real library.
#pragma once

#include <cstdint>

#include "olvmixer/OlvMixer.h"
#include "platform/MessageWindow.h"

namespace outside {

class MixerLibrary {
 public:
  virtual ~MixerLibrary() = default;
  virtual uint32_t MixerOpen(platform::WindowHandle window) = 0;  // non-zero on success
  virtual uint32_t MixerGetRange(uint32_t id) = 0;                // number of steps
  virtual uint32_t MixerGetValue(uint32_t id) = 0;
  virtual uint32_t MixerSetValue(uint32_t id, uint32_t value) = 0;
  virtual void MixerClose() = 0;
};

// The process's mixer library.
MixerLibrary& olvMixerLibrary();

}  // namespace outside
