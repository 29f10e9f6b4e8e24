// The stub's clock in microseconds, injectable: the monotonic system clock, or a manual one for
// tests.
#pragma once

#include <cstdint>

namespace vextract {

class StubClock {
 public:
  virtual ~StubClock() = default;
  virtual int64_t nowUs() const = 0;
};

class SystemClock final : public StubClock {
 public:
  int64_t nowUs() const override;
};

class ManualStubClock final : public StubClock {
 public:
  int64_t nowUs() const override { return now_; }
  void advanceUs(int64_t us) { now_ += us; }

 private:
  int64_t now_ = 1000000;
};

}  // namespace vextract
