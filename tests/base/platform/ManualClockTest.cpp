// The manual clock: the tick counter, timers firing as time is advanced, sleepers waking, and
// timers created or destroyed while the clock is advancing.
#include "platform/ManualClock.h"

#include <gtest/gtest.h>
#include <atomic>
#include <thread>

namespace platform {
namespace {

using namespace std::chrono_literals;
constexpr auto kSafety = 60s;  // real-time bound only against a hang, never reached when correct

// The tick counter is an unsigned 32-bit value that moves only in advance() and wraps past
// 0xFFFFFFFF. Starting at 0xFFFFFFF0, +15 gives 0xFFFFFFFF, and +17 more gives 16.
TEST(ManualClockTest, TickCountMovesOnlyWhenAdvancedAndWraps) {
  ManualClock clock(0xFFFFFFF0u);
  EXPECT_EQ(clock.tickCount(), 0xFFFFFFF0u);
  clock.advance(15);
  EXPECT_EQ(clock.tickCount(), 0xFFFFFFFFu);
  clock.advance(17);
  EXPECT_EQ(clock.tickCount(), 16u);
}

TEST(ManualClockTest, TimersFireEachTimeTheirIntervalPasses) {
  struct Case {
    uint32_t interval;
    std::vector<uint32_t> steps;      // successive advance() amounts
    std::vector<int> firedAfterStep;  // total count after each step
  };
  // A timer fires once per whole interval elapsed, even within one advance. For interval 10 with
  // steps 9, 1 and 25, the clock moves to 9 (no call), then 10 (one call), then 35, where 20 and
  // 30 add two calls for 3. A single advance of 100 gives 10 separate calls.
  const Case cases[] = {
      {10, {9, 1, 25}, {0, 1, 3}}, {1, {1, 5}, {1, 6}}, {1000, {999, 1, 2000}, {0, 1, 3}},
      {10, {100}, {10}},           {0, {1000}, {0}},  // a zero interval never fires
  };
  for (const Case& c : cases) {
    ManualClock clock;
    auto timer = clock.createTimer();
    int fired = 0;
    timer->onTimer = [&] { ++fired; };
    timer->setInterval(c.interval);
    timer->setEnabled(true);
    for (size_t i = 0; i < c.steps.size(); ++i) {
      clock.advance(c.steps[i]);
      EXPECT_EQ(fired, c.firedAfterStep[i]) << "interval " << c.interval << " step " << i;
    }
  }
}

// A new timer is disabled and set to 1000 ms. Time passed while disabled is not made up later:
// after 5000 ms off, enabling needs a full 1000 ms before the first call.
TEST(ManualClockTest, TimerStartsStoppedWithOneSecondInterval) {
  ManualClock clock;
  auto timer = clock.createTimer();
  int fired = 0;
  timer->onTimer = [&] { ++fired; };
  EXPECT_FALSE(timer->enabled());
  EXPECT_EQ(timer->interval(), 1000u);
  clock.advance(5000);
  EXPECT_EQ(fired, 0);
  timer->setEnabled(true);
  clock.advance(1000);
  EXPECT_EQ(fired, 1);
  timer->setEnabled(false);
  clock.advance(5000);
  EXPECT_EQ(fired, 1);
}

// Re-enabling an enabled timer or setting its current interval keeps the period running from 0, so
// it fires at 10. Setting 20 at 10 ms restarts the period: no call at 29 ms, one at 30 ms.
TEST(ManualClockTest, SettingTheSameStateAgainKeepsThePhase) {
  ManualClock clock;
  auto timer = clock.createTimer();
  int fired = 0;
  timer->onTimer = [&] { ++fired; };
  timer->setInterval(10);
  timer->setEnabled(true);
  clock.advance(6);
  timer->setEnabled(true);  // already on: nothing changes
  timer->setInterval(10);   // same interval: nothing changes
  clock.advance(4);
  EXPECT_EQ(fired, 1);
  timer->setInterval(20);  // a new interval starts a new period
  clock.advance(19);
  EXPECT_EQ(fired, 1);
  clock.advance(1);
  EXPECT_EQ(fired, 2);
}

// The sleeper started at tick 500 and wakes when 100 ms have passed, at 600. Waiting until it is
// registered comes first. Otherwise the advances could run before sleepFor begins, and the worker
// would wait for time that never moves; kSafety then ends the wait.
TEST(ManualClockTest, SleeperWakesWhenItsTimeIsPassed) {
  ManualClock clock(500);
  std::atomic<bool> woke{false};
  uint32_t wokeAt = 0;
  std::thread worker([&] {
    clock.sleepFor(100ms);
    wokeAt = clock.tickCount();
    woke = true;
  });
  ASSERT_TRUE(clock.waitForSleepers(1, kSafety));
  clock.advance(99);
  EXPECT_EQ(clock.sleepers(), 1);
  EXPECT_FALSE(woke.load());
  clock.advance(1);
  // The join only returns because advance(1) woke the sleeper.
  worker.join();
  EXPECT_TRUE(woke.load());
  EXPECT_EQ(wokeAt, 600u);
  EXPECT_EQ(clock.sleepers(), 0);
}

// Each sleeper wakes once its own deadline is passed. The 10 ms one wakes at tick 10. The 30 ms
// one stays registered until a further 20 ms brings the clock to 30.
TEST(ManualClockTest, SeveralSleepersWakeInTurn) {
  ManualClock clock;
  std::atomic<int> awake{0};
  std::thread shortSleeper([&] {
    clock.sleepFor(10ms);
    ++awake;
  });
  std::thread longSleeper([&] {
    clock.sleepFor(30ms);
    ++awake;
  });
  ASSERT_TRUE(clock.waitForSleepers(2, kSafety));
  clock.advance(10);
  shortSleeper.join();
  EXPECT_EQ(awake.load(), 1);
  EXPECT_EQ(clock.sleepers(), 1);
  clock.advance(20);
  longSleeper.join();
  EXPECT_EQ(awake.load(), 2);
}

// One large advance steps through every due time in turn. Each of the 10 slow calls sees tickCount
// equal to its own deadline, 60000·(i+1), not the final 600000. The 10 ms timer runs 60000 times,
// and the 5-minute sleeper is woken along the way.
TEST(ManualClockTest, TenMinutesOfTimerTicksAndASleeperInOneAdvance) {
  ManualClock clock;
  auto fast = clock.createTimer();
  auto slow = clock.createTimer();
  int fastFired = 0;
  std::vector<uint32_t> slowFiredAt;
  fast->onTimer = [&] { ++fastFired; };
  slow->onTimer = [&] { slowFiredAt.push_back(clock.tickCount()); };
  fast->setInterval(10);
  slow->setInterval(60000);
  fast->setEnabled(true);
  slow->setEnabled(true);
  std::atomic<bool> woke{false};
  std::thread sleeper([&] {
    clock.sleepFor(std::chrono::minutes(5));
    woke = true;
  });
  ASSERT_TRUE(clock.waitForSleepers(1, kSafety));
  clock.advance(600000);
  sleeper.join();
  EXPECT_TRUE(woke.load());
  EXPECT_EQ(fastFired, 60000);
  ASSERT_EQ(slowFiredAt.size(), 10u);
  for (size_t i = 0; i < slowFiredAt.size(); ++i) EXPECT_EQ(slowFiredAt[i], 60000u * (i + 1));
}

// A zero or negative duration returns at once without registering a sleeper, so no advance is
// needed.
TEST(ManualClockTest, ZeroOrNegativeSleepReturnsAtOnce) {
  ManualClock clock;
  clock.sleepFor(0ms);
  clock.sleepFor(-5ms);
  EXPECT_EQ(clock.sleepers(), 0);
}

// The killer was created first and, at 5 ms, runs before the victim in the same tick. Resetting
// the victim's unique_ptr inside that callback must keep the clock from calling it then or in any
// later tick.
TEST(ManualClockTest, TimerDestroyedByAnotherTimerDuringAdvanceNeverFiresAgain) {
  ManualClock clock;
  auto killer = clock.createTimer();
  auto victim = clock.createTimer();
  int victimFired = 0;
  killer->setInterval(5);
  victim->setInterval(5);
  victim->onTimer = [&] { ++victimFired; };
  killer->onTimer = [&] { victim.reset(); };
  killer->setEnabled(true);
  victim->setEnabled(true);
  clock.advance(50);  // the victim is destroyed at 5 ms, before its own turn in that tick
  EXPECT_EQ(victim, nullptr);
  EXPECT_EQ(victimFired, 0);
}

// A callback may destroy its own timer and create new ones while advance() runs. A timer created
// at 10 ms starts its period there.
TEST(ManualClockTest, TimerMayDestroyItselfAndCreateOthersWhileFiring) {
  ManualClock clock;
  std::unique_ptr<Timer> first = clock.createTimer();
  std::unique_ptr<Timer> second;
  int secondFired = 0;
  first->setInterval(10);
  first->onTimer = [&] {
    second = clock.createTimer();
    second->setInterval(10);
    second->onTimer = [&] { ++secondFired; };
    second->setEnabled(true);
    first.reset();
  };
  first->setEnabled(true);
  clock.advance(10);
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(secondFired, 0);  // created at 10 ms: its first period ends at 20 ms
  clock.advance(10);
  EXPECT_EQ(secondFired, 1);
}

}  // namespace
}  // namespace platform
