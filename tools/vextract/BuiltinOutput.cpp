// The built-in sound output: a queue that drains at the stream's rate on the stub's clock.
#include <algorithm>

#include "SoundOutput.h"

namespace vextract {

namespace {

class BuiltinOutput final : public SoundOutput {
 public:
  BuiltinOutput(const StubClock& clock, uint32_t queueMs) : clock_(clock), queueMs_(queueMs) {}

  bool open(const PcmLayout& layout, std::string&) override {
    layout_ = layout;
    return start();
  }
  uint64_t writable() override {
    const uint64_t capacity = uint64_t{layout_.rate} * queueMs_ / 1000;
    const uint64_t queued = written_ - static_cast<uint64_t>(played());
    return capacity > queued ? capacity - queued : 0;
  }
  int64_t write(std::span<const uint8_t> bytes) override {
    const uint64_t frames = std::min<uint64_t>(bytes.size() / layout_.frameBytes(), writable());
    if (written_ == heardBase_) {
      // An empty queue starts (again) now: frames are heard from their writing on.
      startUs_ = clock_.nowUs();
      heardBase_ = written_;
    }
    written_ += frames;
    return static_cast<int64_t>(frames);
  }
  int64_t played() override {
    const int64_t elapsedUs = clock_.nowUs() - startUs_;
    const uint64_t heard = heardBase_ + static_cast<uint64_t>(std::max<int64_t>(elapsedUs, 0)) *
                                            layout_.rate / 1000000;
    const uint64_t done = std::min(heard, written_);
    if (done == written_) heardBase_ = written_;  // ran dry: the next write restarts the clock
    if (done == written_) startUs_ = clock_.nowUs();
    return static_cast<int64_t>(done);
  }
  void stop() override { written_ = heardBase_ = 0; }
  bool start() override {
    stop();
    startUs_ = clock_.nowUs();
    return true;
  }

 private:
  const StubClock& clock_;
  const uint32_t queueMs_;
  PcmLayout layout_;
  uint64_t written_ = 0;    // frames written since the start
  uint64_t heardBase_ = 0;  // frames heard before startUs_
  int64_t startUs_ = 0;
};

}  // namespace

std::unique_ptr<SoundOutput> MakeBuiltinOutput(const StubClock& clock, uint32_t queueMs) {
  return std::make_unique<BuiltinOutput>(clock, queueMs);
}

}  // namespace vextract
