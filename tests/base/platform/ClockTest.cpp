// The real clock's timers keep the same settings rules as the manual ones (nothing here waits).
#include "platform/Clock.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(ClockTest, SystemTimerSettings) {
  auto timer = systemClock().createTimer();
  EXPECT_FALSE(timer->enabled());
  EXPECT_EQ(timer->interval(), 1000u);
  struct Step {
    uint32_t interval;
    bool enabled;
  };
  const Step steps[] = {{10, true}, {10, true}, {0, true}, {250, false}, {250, true}};
  for (const Step& s : steps) {
    timer->setInterval(s.interval);
    timer->setEnabled(s.enabled);
    EXPECT_EQ(timer->interval(), s.interval);
    EXPECT_EQ(timer->enabled(), s.enabled);
  }
}

TEST(ClockTest, TickCountNeverGoesBack) {
  uint32_t last = systemClock().tickCount();
  for (int i = 0; i < 1000; ++i) {
    const uint32_t now = systemClock().tickCount();
    EXPECT_GE(now, last);
    last = now;
  }
}

}  // namespace
}  // namespace platform
