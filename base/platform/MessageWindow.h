// A message-receiving object living on the UI thread, the stand-in for a window handle that
// libraries and worker threads post or send messages to. Components own one and give its
// address to the libraries they drive.
#pragma once

#include <QObject>

#include "platform/Message.h"

namespace platform {

class MessageWindow : public QObject {
  Q_OBJECT
 public:
  explicit MessageWindow(QObject* parent = nullptr);
  ~MessageWindow() override;

  MessageMap& map() { return map_; }

  // Messages with no handler in the map go here (the inherited handling); default: result 0.
  void setFallback(MessageMap::Handler fallback) { fallback_ = std::move(fallback); }

  // Runs the handler for the message on the calling thread and returns its result.
  intptr_t dispatch(Message& message);

  // Copy-data arriving for this window (from this process or another one, on this window's
  // thread). The handler's return value is the reply; the record stays valid for the call only.
  // Without a handler the reply is 0.
  using CopyDataHandler = std::function<intptr_t(const CopyData&)>;
  void onCopyData(CopyDataHandler handler) { copyData_ = std::move(handler); }
  intptr_t deliverCopyData(const CopyData& data);

 protected:
  bool event(QEvent* event) override;

 private:
  MessageMap map_;
  MessageMap::Handler fallback_;
  CopyDataHandler copyData_;
};

using WindowHandle = MessageWindow*;

// Queues the message for the window's thread and returns at once; safe from any thread.
// Returns false for a null window.
bool PostMessage(WindowHandle window, uint32_t msg, uintptr_t wParam, intptr_t lParam);

// Delivers the message and waits for its result. From the window's own thread the handler runs
// directly; from another thread the message is queued like a posted one (in order with them,
// and ProcessPostedMessages delivers it too) and the call blocks until the window's thread has
// handled it. A null window, or one destroyed before handling it, gives 0.
intptr_t SendMessage(WindowHandle window, uint32_t msg, uintptr_t wParam, intptr_t lParam);

// Handles every message already posted to windows of the calling thread (tests use it to let
// posted messages arrive without running an event loop).
void ProcessPostedMessages();

}  // namespace platform
