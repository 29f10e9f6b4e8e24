// The notify event that every component and control raises: an assigned event is called once
// with the sender, an unassigned one is no call.
#include "platform/NotifyEvent.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

TEST(NotifyEventTest, AnAssignedEventIsCalledOnceWithTheSender) {
  QObject first;
  QObject second;
  std::vector<QObject*> senders;
  TNotifyEvent event = [&](QObject* sender) { senders.push_back(sender); };
  RaiseNotify(event, &first);
  RaiseNotify(event, &second);
  EXPECT_EQ(senders, (std::vector<QObject*>{&first, &second}));
}

TEST(NotifyEventTest, AnUnassignedEventIsNoCall) {
  QObject sender;
  TNotifyEvent event;
  RaiseNotify(event, &sender);  // an empty std::function called would throw bad_function_call
  int calls = 0;
  event = [&](QObject*) { ++calls; };
  event = nullptr;
  RaiseNotify(event, &sender);
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace platform
