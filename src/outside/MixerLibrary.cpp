/*
 * Passes each MixerLibrary call unchanged to the linked olvmixer functions and returns their
 * results as they are; olvMixerLibrary hands out one instance for the whole process, made on its
 * first call.
 */
#include "outside/MixerLibrary.h"

namespace outside {

namespace {

class LinkedMixerLibrary : public MixerLibrary {
 public:
  uint32_t MixerOpen(platform::WindowHandle window) override { return olvmixer::MixerOpen(window); }
  uint32_t MixerGetRange(uint32_t id) override { return olvmixer::MixerGetRange(id); }
  uint32_t MixerGetValue(uint32_t id) override { return olvmixer::MixerGetValue(id); }
  uint32_t MixerSetValue(uint32_t id, uint32_t value) override {
    return olvmixer::MixerSetValue(id, value);
  }
  void MixerClose() override { olvmixer::MixerClose(); }
};

}  // namespace

MixerLibrary& olvMixerLibrary() {
  static LinkedMixerLibrary library;
  return library;
}

}  // namespace outside
