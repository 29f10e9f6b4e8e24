#include "platform/Clock.h"

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <thread>

namespace platform {
namespace {

// A timer keeps its period when it is set again to the state it already has; a new interval or
// switching it on starts a new period. An interval of 0 never fires.
class QtTimer : public Timer {
 public:
  QtTimer() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (onTimer) onTimer();
    });
  }
  void setInterval(uint32_t ms) override {
    if (ms == interval_) return;
    interval_ = ms;
    update();
  }
  uint32_t interval() const override { return interval_; }
  void setEnabled(bool enabled) override {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    update();
  }
  bool enabled() const override { return enabled_; }

 private:
  void update() {
    timer_.stop();
    if (enabled_ && interval_ > 0)
      timer_.start(static_cast<int>(std::min<uint32_t>(interval_, INT32_MAX)));
  }

  QTimer timer_;
  uint32_t interval_ = 1000;
  bool enabled_ = false;
};

class SystemClock : public Clock {
 public:
  SystemClock() { elapsed_.start(); }
  uint32_t tickCount() const override { return static_cast<uint32_t>(elapsed_.elapsed()); }
  void sleepFor(std::chrono::milliseconds duration) override {
    std::this_thread::sleep_for(duration);
  }
  std::unique_ptr<Timer> createTimer() override { return std::make_unique<QtTimer>(); }

 private:
  QElapsedTimer elapsed_;
};

}  // namespace

Clock& systemClock() {
  static SystemClock clock;
  return clock;
}

}  // namespace platform
