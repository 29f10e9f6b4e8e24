/*
 * A test clock whose 64-bit time moves only in advance(). Timers list themselves in the clock for
 * as long as they exist, and sleepers record their wake times in a multiset. advance() steps from
 * one due moment to the next under the mutex and wakes sleepers through the condition variable. It
 * then ticks each timer with the lock released, so timer callbacks may create, change or delete
 * timers.
 */
#include "platform/ManualClock.h"

#include <algorithm>
#include <limits>

namespace platform {

class ManualClock::ManualTimer : public Timer {
 public:
  explicit ManualTimer(ManualClock& clock) : clock_(clock) {
    std::lock_guard lock(clock_.mutex_);
    clock_.timers_.push_back(this);
  }
  ~ManualTimer() override {
    std::lock_guard lock(clock_.mutex_);
    std::erase(clock_.timers_, this);
  }
  void setInterval(uint32_t ms) override {
    if (ms == interval_) return;
    interval_ = ms;
    restart();
  }
  uint32_t interval() const override { return interval_; }
  void setEnabled(bool enabled) override {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    restart();
  }
  bool enabled() const override { return enabled_; }

  // When this timer fires next; never while it is off.
  uint64_t nextDue() const {
    return enabled_ && interval_ != 0 ? due_ : std::numeric_limits<uint64_t>::max();
  }

  // Called by the clock, without its lock, whenever the time has moved.
  void tick(uint64_t now) {
    if (!enabled_ || interval_ == 0 || now < due_) return;
    // The next firing counts from the current step, so one step fires a timer at most once.
    due_ = now + interval_;
    if (onTimer) onTimer();
  }

 private:
  void restart() {
    std::lock_guard lock(clock_.mutex_);
    // Locks the clock, which is why advance calls tick unlocked, since a callback may change its
    // own timer; the interval counts from the moment of the change.
    due_ = clock_.now_ + interval_;
  }

  ManualClock& clock_;
  uint32_t interval_ = 1000;
  bool enabled_ = false;
  uint64_t due_ = 0;
};

ManualClock::ManualClock(uint32_t start) : now_(start) {}
ManualClock::~ManualClock() = default;

uint32_t ManualClock::tickCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<uint32_t>(now_);
}

void ManualClock::sleepFor(std::chrono::milliseconds duration) {
  std::unique_lock lock(mutex_);
  const uint64_t wakeAt = now_ + static_cast<uint64_t>(std::max<int64_t>(0, duration.count()));
  ++sleepers_;
  const auto wake = wakeTimes_.insert(wakeAt);
  changed_.notify_all();
  changed_.wait(lock, [&] { return now_ >= wakeAt; });
  wakeTimes_.erase(wake);
  --sleepers_;
  changed_.notify_all();
}

std::unique_ptr<Timer> ManualClock::createTimer() { return std::make_unique<ManualTimer>(*this); }

void ManualClock::advance(uint32_t ms) {
  // The time moves from one event to the next (a timer due, a sleeper's wake time, the end), the
  // same as moving one millisecond at a time, where nothing would happen in between.
  uint64_t end;
  {
    std::lock_guard lock(mutex_);
    end = now_ + ms;
  }
  for (;;) {
    std::vector<ManualTimer*> timers;
    uint64_t now;
    {
      std::lock_guard lock(mutex_);
      if (now_ >= end) return;
      uint64_t next = end;
      for (const ManualTimer* timer : timers_)
        next = std::min(next, std::max(now_ + 1, timer->nextDue()));
      const auto sleeper = wakeTimes_.upper_bound(now_);
      if (sleeper != wakeTimes_.end()) next = std::min(next, *sleeper);
      now = now_ = next;
      timers = timers_;
      changed_.notify_all();
    }
    for (ManualTimer* timer : timers) {
      std::unique_lock lock(mutex_);
      // An earlier timer's callback may have deleted this one, so only timers still listed are
      // ticked.
      const bool alive = std::find(timers_.begin(), timers_.end(), timer) != timers_.end();
      lock.unlock();
      if (alive) timer->tick(now);
    }
  }
}

int ManualClock::sleepers() const {
  std::lock_guard lock(mutex_);
  return sleepers_;
}

bool ManualClock::waitForSleepers(int count, std::chrono::milliseconds realTimeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, realTimeout, [&] { return sleepers_ >= count; });
}

}  // namespace platform
