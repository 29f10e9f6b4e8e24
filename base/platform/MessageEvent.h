// The event that carries a posted or sent message to a MessageWindow. An event filter on a
// window sees each of its messages before the handler runs, with its parameters; a benchmark
// times what a component is told this way without touching the component.
#pragma once

#include <QEvent>

#include "platform/Message.h"

namespace platform {

// The message `event` carries to a MessageWindow, or null when it carries none. Valid while
// the event is being delivered.
const Message* MessageOf(const QEvent* event);

}  // namespace platform
