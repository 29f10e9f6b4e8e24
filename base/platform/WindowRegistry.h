// Top-level windows that other processes of the same user can find and talk to, the way the
// panel and its companion programs find each other by window class and title. Each registered
// window listens on a local socket in the per-user runtime folder (owner-only); a lookup reads
// the registrations there and counts a window whose process has died as no window.
#pragma once

#include <QString>
#include <cstdint>

#include "platform/Message.h"
#include "platform/MessageWindow.h"
#include "platform/Status.h"

class QWidget;

namespace platform {

// ShowWindow commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_RESTORE = 9;

// Largest copy-data block accepted from another process, in bytes.
inline constexpr uint32_t kMaxCopyDataBytes = 64u << 20;

// A registered window as FindWindow found it, in this process or another one. A default one
// is "no window".
class RemoteWindow {
 public:
  RemoteWindow() = default;
  RemoteWindow(QString address, QString className, QString title)
      : address_(std::move(address)), className_(std::move(className)), title_(std::move(title)) {}

  bool isNull() const { return address_.isEmpty(); }
  explicit operator bool() const { return !isNull(); }
  const QString& address() const { return address_; }  // the window's socket
  const QString& className() const { return className_; }
  const QString& title() const { return title_; }  // as it was when found
  bool operator==(const RemoteWindow& other) const { return address_ == other.address_; }

 private:
  QString address_;
  QString className_;
  QString title_;
};

// Makes `window` (on the UI thread) a top-level window of the given class and title until it
// is destroyed or unregistered. `frame`, when given, is the widget that the foreground and
// show requests act on. Messages from other processes are handled on the UI thread: sent
// messages through the window's dispatch, copy-data through deliverCopyData.
Status RegisterWindow(MessageWindow* window, const QString& className, const QString& title,
                      QWidget* frame = nullptr);
void UnregisterWindow(MessageWindow* window);
Status SetWindowTitle(MessageWindow* window, const QString& title);

// The handle value of a registered window of this process: the number another process puts
// in wParam to name it, never 0. 0 when the window is not registered.
uintptr_t WindowHandleValue(MessageWindow* window);
uintptr_t WindowHandleValue(const RemoteWindow& window);

// The live registered window behind a handle value, found from any of the user's processes;
// a null RemoteWindow when the value names none (0, a window gone, a value never given out).
RemoteWindow WindowFromHandleValue(uintptr_t value);

// The first live registered window whose class and title match without regard to case; an
// empty class or title matches any. A null RemoteWindow when there is none.
RemoteWindow FindWindow(const QString& className, const QString& title);

// True while the window's process is alive and the window registered.
bool IsWindow(const RemoteWindow& window);

// True when the window is registered by this process (its requests are handled on one of this
// process's threads, so a thread waiting for its answer must not block that thread).
bool IsLocalWindow(const RemoteWindow& window);

// Synchronous requests: they return when the receiving window has handled them. While a UI
// thread waits, requests arriving for its own registered windows are handled, so two windows
// sending to each other do not lock up. A window that is gone gives 0 (false).
intptr_t SendMessage(const RemoteWindow& window, uint32_t msg, uintptr_t wParam, intptr_t lParam);
// Copy-data arrives with its wParam (the sender's handle value by custom).
intptr_t SendCopyData(const RemoteWindow& window, const CopyData& data);
bool SetForegroundWindow(const RemoteWindow& window);
bool ShowWindow(const RemoteWindow& window, int command);  // true when it was visible before
bool IsIconic(const RemoteWindow& window);

// Queues the message for the window and returns once it is handed over.
bool PostMessage(const RemoteWindow& window, uint32_t msg, uintptr_t wParam, intptr_t lParam);

}  // namespace platform
