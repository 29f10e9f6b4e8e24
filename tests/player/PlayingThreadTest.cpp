// The playing thread's hand-shakes on a manual clock: it starts held, stops at its checkpoint
// when held, withdraws a hold it has not reached when released, sleeps on the clock, is woken
// before its time, and leaves when asked, even in the middle of a sleep the clock would never end.
#include "player/PlayingThread.h"

#include "platform/ManualClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using player::PlayingThread;

bool WaitUntil(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

TEST(PlayingThread, StartsHeldAndRunsAfterRelease) {
  platform::ManualClock clock;
  PlayingThread thread(clock);
  std::atomic<int> steps{0};
  thread.start([&] {
    if (!thread.checkpoint()) return;
    ++steps;
  });
  ASSERT_TRUE(WaitUntil([&] { return thread.activity() == PlayingThread::Activity::Held; }));
  EXPECT_TRUE(thread.quiet());
  EXPECT_EQ(steps.load(), 0);
  thread.release();
  EXPECT_FALSE(thread.quiet() && thread.activity() == PlayingThread::Activity::Held);
  ASSERT_TRUE(WaitUntil([&] { return thread.ended(); }));
  EXPECT_EQ(steps.load(), 1);
}

TEST(PlayingThread, HoldStopsAtTheNextCheckpointAndReleaseContinues) {
  platform::ManualClock clock;
  PlayingThread thread(clock);
  std::atomic<int> steps{0};
  thread.start([&] {
    while (thread.checkpoint()) {
      ++steps;
      if (!thread.sleep(5)) return;
    }
  });
  thread.release();
  ASSERT_TRUE(WaitUntil([&] { return thread.quiet(); }));  // asleep until tick 5
  EXPECT_EQ(thread.activity(), PlayingThread::Activity::Sleeping);
  EXPECT_EQ(steps.load(), 1);
  clock.advance(5);
  ASSERT_TRUE(WaitUntil([&] { return steps.load() == 2 && thread.quiet(); }));
  thread.hold();
  clock.advance(5);
  ASSERT_TRUE(WaitUntil([&] { return thread.activity() == PlayingThread::Activity::Held; }));
  clock.advance(50);
  EXPECT_EQ(steps.load(), 2);
  thread.release();
  ASSERT_TRUE(WaitUntil([&] { return steps.load() == 3 && thread.quiet(); }));
}

TEST(PlayingThread, ReleaseWithdrawsAHoldNotYetReached) {
  platform::ManualClock clock;
  PlayingThread thread(clock);
  std::atomic<int> steps{0};
  thread.start([&] {
    while (thread.checkpoint()) {
      ++steps;
      if (!thread.sleep(5)) return;
    }
  });
  thread.release();
  ASSERT_TRUE(WaitUntil([&] { return steps.load() == 1 && thread.quiet(); }));
  thread.hold();
  thread.release();  // before the thread reached a checkpoint
  clock.advance(5);
  ASSERT_TRUE(WaitUntil([&] { return steps.load() == 2 && thread.quiet(); }));
  EXPECT_EQ(thread.activity(), PlayingThread::Activity::Sleeping);
}

// A wake ends the sleep the thread is in, or, given while it is awake, its next sleep at once;
// either way only one sleep.
TEST(PlayingThread, WakeEndsOneSleepBeforeItsTime) {
  for (bool asleep : {true, false}) {
    SCOPED_TRACE(asleep ? "woken asleep" : "woken awake");
    platform::ManualClock clock;
    PlayingThread thread(clock);
    std::atomic<int> steps{0};
    std::atomic<bool> go{asleep};
    thread.start([&] {
      while (thread.checkpoint()) {
        ++steps;
        while (!go.load()) std::this_thread::yield();
        if (!thread.sleep(1000)) return;
      }
    });
    thread.release();
    if (asleep) {
      ASSERT_TRUE(WaitUntil([&] { return steps.load() == 1 && thread.quiet(); }));
      thread.wake();
    } else {
      ASSERT_TRUE(WaitUntil([&] { return steps.load() == 1; }));
      thread.wake();  // before the thread has gone to sleep
      go = true;
    }
    ASSERT_TRUE(WaitUntil([&] { return steps.load() == 2 && thread.quiet(); }));
    EXPECT_EQ(clock.tickCount(), 0u);
    EXPECT_EQ(thread.activity(), PlayingThread::Activity::Sleeping);  // the next sleep holds
  }
}

TEST(PlayingThread, LeaveEndsASleepTheClockWouldNeverEnd) {
  for (bool held : {false, true}) {
    platform::ManualClock clock;
    PlayingThread thread(clock);
    std::atomic<bool> sleepEnded{false};
    thread.start([&] {
      if (!thread.checkpoint()) return;
      thread.sleep(1000000);
      sleepEnded = true;
    });
    if (!held) {
      thread.release();
      ASSERT_TRUE(
          WaitUntil([&] { return thread.activity() == PlayingThread::Activity::Sleeping; }));
    }
    thread.leave();  // joins
    EXPECT_TRUE(thread.leaving());
    EXPECT_EQ(sleepEnded.load(), !held);
    EXPECT_TRUE(thread.ended());
    thread.leave();  // again: nothing
  }
}

}  // namespace
