// Message windows: dispatch through the map and the fallback, posting and sending from worker
// threads, and the null window.
#include "platform/MessageWindow.h"
#include "platform/MessageEvent.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace platform {
namespace {

// The numbers lie above WM_USER. kUnmapped is never given a handler, so it always takes the
// fallback path.
constexpr uint32_t kFirst = WM_USER + 1;
constexpr uint32_t kSecond = WM_USER + 2;
constexpr uint32_t kUnmapped = WM_USER + 3;

// Runs the UI thread's events until `done` becomes true.
void pumpUntil(const std::atomic<bool>& done) {
  while (!done.load()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// SendMessage on the window's own thread dispatches at once and returns the Message's result.
// kFirst computes 40 + 2 = 42. kUnmapped and WM_PAINT have no handler and get 77 from the
// fallback.
TEST(MessageWindowTest, DispatchGoesToMappedHandlerOrFallback) {
  MessageWindow window;
  std::vector<uint32_t> fallbackSeen;
  window.map().on(kFirst,
                  [](Message& m) { m.result = static_cast<intptr_t>(m.wParam) + m.lParam; });
  window.map().on(kSecond, [](Message& m) { m.result = -1; });
  window.setFallback([&](Message& m) {
    fallbackSeen.push_back(m.msg);
    m.result = 77;
  });

  struct Case {
    uint32_t msg;
    uintptr_t w;
    intptr_t l;
    intptr_t expected;
  };
  const Case cases[] = {
      {kFirst, 40, 2, 42}, {kSecond, 0, 0, -1}, {kUnmapped, 5, 6, 77}, {WM_PAINT, 0, 0, 77}};
  for (const Case& c : cases) {
    EXPECT_EQ(SendMessage(&window, c.msg, c.w, c.l), c.expected) << "message " << c.msg;
  }
  // The fallback ran only for the two unmapped messages, in the order they were sent.
  EXPECT_EQ(fallbackSeen, (std::vector<uint32_t>{kUnmapped, WM_PAINT}));
}

// With no handler and no fallback, SendMessage returns 0, and dispatch() reports false.
TEST(MessageWindowTest, UnmappedMessageWithoutFallbackGivesZero) {
  MessageWindow window;
  window.map().on(kFirst, [](Message& m) { m.result = 5; });
  EXPECT_TRUE(window.map().handles(kFirst));
  EXPECT_FALSE(window.map().handles(kUnmapped));
  EXPECT_EQ(SendMessage(&window, kUnmapped, 1, 2), 0);
  Message direct{kUnmapped, 0, 0, 0};
  EXPECT_FALSE(window.map().dispatch(direct));
}

// A null window is refused without a call: PostMessage gives false and SendMessage gives 0.
TEST(MessageWindowTest, NullWindowIsRefused) {
  EXPECT_FALSE(PostMessage(nullptr, kFirst, 0, 0));
  EXPECT_EQ(SendMessage(nullptr, kFirst, 0, 0), 0);
}

// Posts made from a worker are queued rather than run on the posting thread. ProcessPostedMessages
// on the UI thread then runs all 200 handlers in posting order, each on the window's own thread.
TEST(MessageWindowTest, PostedMessagesWaitForTheUiThreadAndArriveInOrder) {
  MessageWindow window;
  std::vector<uintptr_t> order;
  std::vector<QThread*> threads;
  window.map().on(kFirst, [&](Message& m) {
    order.push_back(m.wParam);
    threads.push_back(QThread::currentThread());
  });

  constexpr int kCount = 200;
  std::thread worker([&] {
    for (int i = 0; i < kCount; ++i)
      EXPECT_TRUE(PostMessage(&window, kFirst, static_cast<uintptr_t>(i), 0));
  });
  worker.join();
  EXPECT_TRUE(order.empty()) << "a posted message must not run on the posting thread";

  ProcessPostedMessages();
  ASSERT_EQ(order.size(), static_cast<size_t>(kCount));
  for (int i = 0; i < kCount; ++i) EXPECT_EQ(order[i], static_cast<uintptr_t>(i));
  for (QThread* t : threads) EXPECT_EQ(t, window.thread());
}

// The window is destroyed while its message is still queued. Delivery then drops the message
// instead of calling the dead window's handler.
TEST(MessageWindowTest, PostedMessageForDestroyedWindowIsDropped) {
  auto window = std::make_unique<MessageWindow>();
  int handled = 0;
  window->map().on(kFirst, [&](Message&) { ++handled; });
  std::thread worker([&] { PostMessage(window.get(), kFirst, 0, 0); });
  worker.join();
  window.reset();
  ProcessPostedMessages();
  EXPECT_EQ(handled, 0);
}

// A send from another thread blocks that thread until the UI thread runs the handler. pumpUntil
// keeps the UI thread processing events until then, or the worker would never return. The result
// is 21 × 2 = 42, and the handler's write of 9 is visible to the worker once the send returns.
TEST(MessageWindowTest, SendFromWorkerBlocksUntilTheUiThreadAnswers) {
  MessageWindow window;
  QThread* handledOn = nullptr;
  int sideEffect = 0;
  window.map().on(kFirst, [&](Message& m) {
    handledOn = QThread::currentThread();
    sideEffect = static_cast<int>(m.lParam);
    m.result = static_cast<intptr_t>(m.wParam) * 2;
  });

  std::atomic<bool> done{false};
  intptr_t result = 0;
  int seenAfterReturn = 0;
  std::thread worker([&] {
    result = SendMessage(&window, kFirst, 21, 9);
    seenAfterReturn = sideEffect;  // the handler has run before the send returns
    done = true;
  });
  pumpUntil(done);
  worker.join();

  EXPECT_EQ(result, 42);
  EXPECT_EQ(seenAfterReturn, 9);
  EXPECT_EQ(handledOn, window.thread());
}

// ProcessPostedMessages also answers a cross-thread send. The send keeps its place after an
// earlier post from the same worker, so kFirst runs before kSecond.
TEST(MessageWindowTest, SendFromWorkerIsAlsoDeliveredByProcessPostedMessagesInOrderWithPosts) {
  MessageWindow window;
  std::vector<uint32_t> order;
  window.map().on(kFirst, [&](Message& m) { order.push_back(m.msg); });
  window.map().on(kSecond, [&](Message& m) {
    order.push_back(m.msg);
    m.result = 99;
  });
  std::atomic<bool> done{false};
  intptr_t result = 0;
  std::thread worker([&] {
    PostMessage(&window, kFirst, 0, 0);
    result = SendMessage(&window, kSecond, 0, 0);
    done = true;
  });
  while (!done.load()) ProcessPostedMessages();
  worker.join();
  EXPECT_EQ(result, 99);
  EXPECT_EQ(order, (std::vector<uint32_t>{kFirst, kSecond}));
}

// A cross-thread send that no map entry handles still reaches the fallback, and its result crosses
// back to the worker.
TEST(MessageWindowTest, SendFromWorkerToUnmappedMessageUsesFallback) {
  MessageWindow window;
  window.setFallback([](Message& m) { m.result = static_cast<intptr_t>(m.msg); });
  std::atomic<bool> done{false};
  intptr_t result = 0;
  std::thread worker([&] {
    result = SendMessage(&window, kUnmapped, 0, 0);
    done = true;
  });
  pumpUntil(done);
  worker.join();
  EXPECT_EQ(result, static_cast<intptr_t>(kUnmapped));
}

// Without a handler, deliverCopyData returns 0. With one, it returns whatever the handler returns,
// here cbData(), the 3 bytes. dwData and the bytes arrive unchanged.
TEST(MessageWindowTest, CopyDataGoesToItsHandler) {
  MessageWindow window;
  EXPECT_EQ(window.deliverCopyData(CopyData{1, {1, 2, 3}}), 0) << "no handler: result 0";
  CopyData seen;
  window.onCopyData([&](const CopyData& data) {
    seen = data;
    return static_cast<intptr_t>(data.cbData());
  });
  EXPECT_EQ(window.deliverCopyData(CopyData{259, {'a', 'b', 0}}), 3);
  EXPECT_EQ(seen.dwData, 259u);
  EXPECT_EQ(seen.bytes, (std::vector<uint8_t>{'a', 'b', 0}));
}

// Notes what an event filter on a window sees: each message with the number of handler runs
// before it, and how many events carried no message.
class MessageNotes : public QObject {
 public:
  struct Seen {
    Message message;
    int handledBefore;
  };
  explicit MessageNotes(const int& handled) : handled_(handled) {}
  // Returning false lets every event go on to the window. handled_ is read at filter time, so the
  // count shows how many handlers had run before this event was seen.
  bool eventFilter(QObject*, QEvent* event) override {
    if (const Message* message = MessageOf(event))
      seen.push_back({*message, handled_});
    else
      ++others;
    return false;
  }
  std::vector<Seen> seen;
  int others = 0;

 private:
  // The reference refers to the caller's counter, which must outlive this object.
  const int& handled_;
};

// The filter sees two posts, a plain QEvent and a cross-thread send. Each message is seen before
// its own handler runs, so the i-th one finds exactly i handlers done. The loop pumps until all
// three handlers have run. The final ProcessPostedMessages shows nothing further arrives.
TEST(MessageWindowTest, FilterSeesEachMessageBeforeItsHandler) {
  MessageWindow window;
  int handled = 0;
  window.map().on(kFirst, [&](Message& m) {
    ++handled;
    m.result = 9;
  });
  window.setFallback([&](Message&) { ++handled; });
  MessageNotes notes(handled);
  window.installEventFilter(&notes);

  PostMessage(&window, kFirst, 957, -4);
  QCoreApplication::postEvent(&window, new QEvent(QEvent::User));
  PostMessage(&window, kUnmapped, 3, 0);
  intptr_t sent = 0;
  std::thread worker([&] { sent = SendMessage(&window, kFirst, 12, 34); });
  while (handled < 3) QCoreApplication::processEvents(QEventLoop::AllEvents);
  worker.join();
  ProcessPostedMessages();

  struct Expected {
    uint32_t msg;
    uintptr_t wParam;
    intptr_t lParam;
  };
  const Expected expected[] = {{kFirst, 957, -4}, {kUnmapped, 3, 0}, {kFirst, 12, 34}};
  ASSERT_EQ(notes.seen.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(notes.seen[i].message.msg, expected[i].msg) << i;
    EXPECT_EQ(notes.seen[i].message.wParam, expected[i].wParam) << i;
    EXPECT_EQ(notes.seen[i].message.lParam, expected[i].lParam) << i;
    EXPECT_EQ(notes.seen[i].handledBefore, static_cast<int>(i)) << i;
  }
  EXPECT_EQ(notes.others, 1);  // the plain event
  EXPECT_EQ(sent, 9);
  // MessageOf accepts a null event and gives null.
  EXPECT_EQ(MessageOf(nullptr), nullptr);
}

}  // namespace
}  // namespace platform
