#include "player/PlayingThread.h"

#include <chrono>

namespace player {

PlayingThread::PlayingThread(platform::Clock& clock) : clock_(clock) {
  if (&clock_ != &platform::systemClock()) {
    wakeTimer_ = clock_.createTimer();
    wakeTimer_->onTimer = [this] {
      std::lock_guard lock(mutex_);
      changed_.notify_all();
    };
    wakeTimer_->setInterval(1);
    wakeTimer_->setEnabled(true);
  }
}

PlayingThread::~PlayingThread() {
  leave();
  wakeTimer_.reset();
}

void PlayingThread::start(std::function<void()> procedure) {
  thread_ = std::thread([this, procedure = std::move(procedure)] {
    procedure();
    std::lock_guard lock(mutex_);
    activity_ = Activity::Ended;
    changed_.notify_all();
  });
}

void PlayingThread::hold() {
  std::lock_guard lock(mutex_);
  held_ = true;
}

void PlayingThread::release() {
  std::lock_guard lock(mutex_);
  held_ = false;
  // Not quiet any more from this moment: the thread is about to run its next step.
  if (activity_ == Activity::Held) activity_ = Activity::Running;
  changed_.notify_all();
}

bool PlayingThread::isHeld() const {
  std::lock_guard lock(mutex_);
  return held_;
}

void PlayingThread::leave() {
  {
    std::lock_guard lock(mutex_);
    leave_ = true;
    changed_.notify_all();
  }
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

bool PlayingThread::ended() const {
  std::lock_guard lock(mutex_);
  return activity_ == Activity::Ended;
}

PlayingThread::Activity PlayingThread::activity() const {
  std::lock_guard lock(mutex_);
  return activity_;
}

bool PlayingThread::quiet() const {
  std::lock_guard lock(mutex_);
  switch (activity_) {
    case Activity::Held:
    case Activity::Ended:
      return true;
    case Activity::Sleeping:
      return !woken_ && static_cast<int32_t>(clock_.tickCount() - wakeAt_) < 0;
    default:
      return false;
  }
}

void PlayingThread::wake() {
  std::lock_guard lock(mutex_);
  woken_ = true;
  changed_.notify_all();
}

bool PlayingThread::checkpoint() {
  std::unique_lock lock(mutex_);
  if (held_ && !leave_) {
    activity_ = Activity::Held;
    changed_.notify_all();
    changed_.wait(lock, [this] { return !held_ || leave_; });
  }
  activity_ = Activity::Running;
  return !leave_;
}

bool PlayingThread::sleep(uint32_t ms) {
  std::unique_lock lock(mutex_);
  // The tick is read under the lock, so quiet() never sees a sleep whose end lies in the past
  // before the thread had a chance to notice it.
  wakeAt_ = clock_.tickCount() + ms;
  activity_ = Activity::Sleeping;
  changed_.notify_all();
  // The wait looks at the clock's tick count instead of blocking inside the clock, so leave()
  // can end it. The system clock runs in real time; another clock wakes the thread through its
  // timer whenever it moves (the 1 ms real-time look is only a safety net).
  const bool realTime = !wakeTimer_;
  for (;;) {
    const int32_t remaining = static_cast<int32_t>(wakeAt_ - clock_.tickCount());
    if (leave_ || woken_ || remaining <= 0) break;
    changed_.wait_for(lock, std::chrono::milliseconds(realTime ? remaining : 1));
  }
  woken_ = false;
  activity_ = Activity::Running;
  return !leave_;
}

}  // namespace player
