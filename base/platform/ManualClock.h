// A clock that moves only when advanced: sleeping threads wake and timers fire as the time they
// wait for is passed. Timers fire on the thread that calls advance().
#pragma once

#include <condition_variable>
#include <mutex>
#include <set>
#include <vector>

#include "platform/Clock.h"

namespace platform {

class ManualClock : public Clock {
 public:
  explicit ManualClock(uint32_t start = 0);
  ~ManualClock() override;

  uint32_t tickCount() const override;
  void sleepFor(std::chrono::milliseconds duration) override;
  std::unique_ptr<Timer> createTimer() override;

  // Moves the time forward by `ms`, firing each timer whenever its interval has passed and waking
  // every sleeper whose time has come, in time order, as if moving one millisecond at a time
  // (the time jumps between those moments, so long advances cost nothing).
  void advance(uint32_t ms);

  // Number of threads currently sleeping on this clock (tests wait for a worker to park).
  int sleepers() const;

  // Waits in real time, at most `realTimeout`, until `count` threads sleep on this clock.
  bool waitForSleepers(int count, std::chrono::milliseconds realTimeout) const;

 private:
  class ManualTimer;
  friend class ManualTimer;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  uint64_t now_;
  int sleepers_ = 0;
  std::multiset<uint64_t> wakeTimes_;  // guarded by mutex_: when each sleeper wakes
  std::vector<ManualTimer*> timers_;   // guarded by mutex_
};

}  // namespace platform
