/*
 * Delivers numbered messages to a MessageWindow object across threads. PostMessage queues a Qt
 * event that the window's own thread dispatches later. SendMessage dispatches on the window's
 * thread and returns the result, blocking a caller on another thread until that is done. dispatch
 * tries the handler map first and calls the fallback only for a message the map did not handle.
 */
#include "platform/MessageWindow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QThread>

namespace platform {
namespace {

// Registered once at start-up, so every MessageEvent shares one type.
const QEvent::Type kMessageEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

class MessageEvent : public QEvent {
 public:
  explicit MessageEvent(const Message& m) : QEvent(kMessageEventType), message(m) {}
  Message message;
};

}  // namespace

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
    dispatch(static_cast<MessageEvent*>(event)->message);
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
  intptr_t result = 0;
  QMetaObject::invokeMethod(
      window, [&] { result = window->dispatch(message); }, Qt::BlockingQueuedConnection);
  return result;
}

void ProcessPostedMessages() {
  // Delivers the queued messages now instead of waiting for the event loop.
  QCoreApplication::sendPostedEvents(nullptr, kMessageEventType);
}

}  // namespace platform
