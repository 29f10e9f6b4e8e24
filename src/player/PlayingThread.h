// A playing thread of the message player. It starts held (it waits before running its first
// step), can be held and released between steps, sleeps on the player's clock and leaves when
// asked. It is never suspended or ended from outside: every stop happens at a point the thread
// itself reaches, and ending it means asking it to leave and joining it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/Clock.h"

namespace player {

class PlayingThread {
 public:
  // What the thread is doing, for callers that wait until it is quiet (tests on a manual clock).
  enum class Activity { Starting, Running, Held, Sleeping, Ended };

  // Create and destroy it on the thread that moves the clock when that is not the system clock
  // (it keeps a timer of that clock).
  explicit PlayingThread(platform::Clock& clock);
  ~PlayingThread();  // asks the thread to leave and joins it
  PlayingThread(const PlayingThread&) = delete;
  PlayingThread& operator=(const PlayingThread&) = delete;

  // Starts `procedure` on a new thread, held: the procedure is expected to call checkpoint()
  // first, which waits for the first release().
  void start(std::function<void()> procedure);

  // ---- from the controlling thread
  // Asks the thread to wait at its next checkpoint (it finishes the step it is in).
  void hold();
  // Lets a held thread go on; a hold not yet reached is withdrawn.
  void release();
  bool isHeld() const;
  // Ends the thread's sleep now, or its next one at once when it is not asleep: there is work
  // for it before its time (a sound buffer came back).
  void wake();
  // Asks the thread to leave, wakes it wherever it waits, and joins it. Safe to call again.
  void leave();
  bool leaving() const { return leave_.load(); }
  bool ended() const;
  Activity activity() const;
  // True when the thread waits for something only the controlling side can give: held, ended,
  // or asleep until a tick the clock has not reached yet.
  bool quiet() const;

  // ---- from the thread itself
  // Waits while held. False when the thread is asked to leave.
  bool checkpoint();
  // Sleeps `ms` milliseconds of the player's clock. False when asked to leave meanwhile.
  bool sleep(uint32_t ms);

 private:
  platform::Clock& clock_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::thread thread_;
  std::atomic<bool> leave_{false};
  bool held_ = true;                        // guarded by mutex_
  Activity activity_ = Activity::Starting;  // guarded by mutex_
  bool woken_ = false;                      // guarded by mutex_; a wake not yet slept through
  uint32_t wakeAt_ = 0;                     // tick the sleep ends at (Sleeping only)
  // On a clock other than the system clock: a 1 ms timer of that clock that wakes a sleeping
  // thread as soon as the clock has moved.
  std::unique_ptr<platform::Timer> wakeTimer_;
};

}  // namespace player
