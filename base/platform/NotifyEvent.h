// The notify event of every component and control: a std::function member that the component
// raises with itself as the sender, and only when it is assigned. Events that carry more than
// the sender have types of their own beside the component that raises them.
#pragma once

#include <QObject>
#include <functional>

namespace platform {

using TNotifyEvent = std::function<void(QObject* Sender)>;

// Raises `event` with `sender` when it is assigned; an unassigned event is no call.
inline void RaiseNotify(const TNotifyEvent& event, QObject* sender) {
  if (event) event(sender);
}

}  // namespace platform
