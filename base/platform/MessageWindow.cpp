#include "platform/MessageWindow.h"
#include "platform/MessageEvent.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace platform {
namespace {

const QEvent::Type kMessageEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

// Where a thread that sent a message waits for its result.
struct SendState {
  std::mutex mutex;
  std::condition_variable answered;
  bool done = false;
  intptr_t result = 0;

  void finish(intptr_t value) {
    std::lock_guard lock(mutex);
    if (done) return;
    result = value;
    done = true;
    answered.notify_all();
  }
};

// A posted message, or a sent one when `send` is set. A sent message that is never handled
// (its window went away first) still releases its sender, with result 0.
class MessageEvent : public QEvent {
 public:
  MessageEvent(const Message& m, std::shared_ptr<SendState> s = nullptr)
      : QEvent(kMessageEventType), message(m), send(std::move(s)) {}
  ~MessageEvent() override {
    if (send) send->finish(0);
  }
  Message message;
  std::shared_ptr<SendState> send;
};

}  // namespace

const Message* MessageOf(const QEvent* event) {
  if (event == nullptr || event->type() != kMessageEventType) return nullptr;
  return &static_cast<const MessageEvent*>(event)->message;
}

MessageWindow::MessageWindow(QObject* parent) : QObject(parent) {}
MessageWindow::~MessageWindow() = default;

intptr_t MessageWindow::dispatch(Message& message) {
  if (!map_.dispatch(message) && fallback_) fallback_(message);
  return message.result;
}

intptr_t MessageWindow::deliverCopyData(const CopyData& data) {
  return copyData_ ? copyData_(data) : 0;
}

bool MessageWindow::event(QEvent* event) {
  if (event->type() == kMessageEventType) {
    auto* messageEvent = static_cast<MessageEvent*>(event);
    const intptr_t result = dispatch(messageEvent->message);
    if (messageEvent->send) messageEvent->send->finish(result);
    return true;
  }
  return QObject::event(event);
}

bool PostMessage(WindowHandle window, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  if (window == nullptr) return false;
  QCoreApplication::postEvent(window, new MessageEvent(Message{msg, wParam, lParam, 0}));
  return true;
}

intptr_t SendMessage(WindowHandle window, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  if (window == nullptr) return 0;
  Message message{msg, wParam, lParam, 0};
  if (window->thread() == QThread::currentThread()) return window->dispatch(message);
  // Queued like a posted message (so ProcessPostedMessages delivers it too, in order with the
  // posted ones), then waited for.
  auto state = std::make_shared<SendState>();
  QCoreApplication::postEvent(window, new MessageEvent(message, state));
  std::unique_lock lock(state->mutex);
  state->answered.wait(lock, [&] { return state->done; });
  return state->result;
}

void ProcessPostedMessages() { QCoreApplication::sendPostedEvents(nullptr, kMessageEventType); }

}  // namespace platform
