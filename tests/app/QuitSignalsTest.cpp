// Signals that end the program arrive as a call on the user-interface thread.
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>

#include "app/QuitSignals.h"

namespace {

TEST(QuitSignals, EachEndingSignalCallsBackOnTheEventLoop) {
  for (int number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(number);
    int calls = 0;
    app::QuitSignals signalsSeen([&calls] { ++calls; });
    ASSERT_TRUE(signalsSeen.installed());
    ASSERT_EQ(std::raise(number), 0);
    EXPECT_EQ(calls, 0);  // not from inside the handler
    QTRY_COMPARE(calls, 1);
  }
}

}  // namespace
