/*
 * Passes each RecorderLibrary call unchanged to the linked audio recorder functions and returns
 * their results; olvvmadLibrary hands out one instance for the whole process, made on its first
 * call.
 */
#include "outside/RecorderLibrary.h"

namespace outside {

namespace {

class LinkedRecorderLibrary : public RecorderLibrary {
 public:
  void WavRecorderSetInstance(unsigned long recorder) override {
    ::WavRecorderSetInstance(recorder);
  }
  uint32_t WavRecorderOpen(const char* name, unsigned long a, unsigned long b) override {
    return ::WavRecorderOpen(name, a, b);
  }
  uint32_t WavRecorderStart() override { return ::WavRecorderStart(); }
  uint32_t WavRecorderClose() override { return ::WavRecorderClose(); }
};

}  // namespace

RecorderLibrary& olvvmadLibrary() {
  static LinkedRecorderLibrary library;
  return library;
}

}  // namespace outside
