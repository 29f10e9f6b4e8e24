/*
 * The real clock and timers behind the Clock and Timer interfaces: tick counts measured from when
 * the clock was made, sleeps that block the calling thread, and timers driven by Qt's event loop.
 */
#include "platform/Clock.h"

#include <QElapsedTimer>
#include <QTimer>
#include <thread>

namespace platform {
namespace {

class QtTimer : public Timer {
 public:
  // onTimer is checked on each timeout, so a timer with no handler set fires and does nothing.
  QtTimer() { QObject::connect(&timer_, &QTimer::timeout, [this] { if (onTimer) onTimer(); }); }
  void setInterval(uint32_t ms) override { timer_.setInterval(static_cast<int>(ms)); }
  uint32_t interval() const override { return static_cast<uint32_t>(timer_.interval()); }
  // Enabling a running timer starts its countdown again from the full interval.
  void setEnabled(bool enabled) override { enabled ? timer_.start() : timer_.stop(); }
  bool enabled() const override { return timer_.isActive(); }

 private:
  QTimer timer_;
};

class SystemClock : public Clock {
 public:
  SystemClock() { elapsed_.start(); }
  // Milliseconds since systemClock() was first called, cut to 32 bits, so the count wraps after
  // about 49.7 days.
  uint32_t tickCount() const override { return static_cast<uint32_t>(elapsed_.elapsed()); }
  void sleepFor(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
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
