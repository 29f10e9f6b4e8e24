// The one source of time for the panel and its devices: the tick counter, sleeping on worker
// threads and periodic timers on the UI thread. The system clock runs in real time; the manual
// clock moves only when a test advances it, so time limits are tested without waiting.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

// A periodic timer. Created stopped with an interval of 1000 ms; fires `onTimer` on the thread
// that created it. Setting the interval or the enabled state to a new value starts a new period;
// setting the value it already has changes nothing. An interval of 0 never fires.
class Timer {
 public:
  virtual ~Timer() = default;
  virtual void setInterval(uint32_t ms) = 0;
  virtual uint32_t interval() const = 0;
  virtual void setEnabled(bool enabled) = 0;
  virtual bool enabled() const = 0;
  std::function<void()> onTimer;
};

class Clock {
 public:
  virtual ~Clock() = default;

  // Milliseconds since an arbitrary start; wraps at 2^32 like the original tick counter.
  virtual uint32_t tickCount() const = 0;

  // Blocks the calling worker thread for the given time on this clock.
  virtual void sleepFor(std::chrono::milliseconds duration) = 0;

  // A timer whose ticks follow this clock.
  virtual std::unique_ptr<Timer> createTimer() = 0;
};

// The process's real-time clock.
Clock& systemClock();

}  // namespace platform
