#include "audio/arecoder/RecorderLibrary.h"

#include "olvvmad/OlvVmad.h"

namespace {

class OlvVmadLibrary : public RecorderLibrary {
 public:
  void WavRecorderSetInstance(unsigned long recorder) override { ::WavRecorderSetInstance(recorder); }
  uint32_t WavRecorderOpen(const char* name, unsigned long a, unsigned long b) override {
    return ::WavRecorderOpen(name, a, b);
  }
  uint32_t WavRecorderStart() override { return ::WavRecorderStart(); }
  uint32_t WavRecorderClose() override { return ::WavRecorderClose(); }
};

}  // namespace

RecorderLibrary& olvvmadLibrary() {
  static OlvVmadLibrary library;
  return library;
}
