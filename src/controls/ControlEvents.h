// Event types of the skinned controls beyond the notify event (platform/NotifyEvent.h). An event
// is a std::function member of the control that is raised only when assigned; the sender is the
// control that raises it.
#pragma once

#include <QObject>
#include <Qt>
#include <functional>

#include "platform/NotifyEvent.h"

namespace controls {

// Mouse button, modifier keys and the point in the control's coordinates.
using TMouseEvent = std::function<void(QObject* sender, Qt::MouseButton button,
                                       Qt::KeyboardModifiers shift, int x, int y)>;
using TMouseMoveEvent =
    std::function<void(QObject* sender, Qt::KeyboardModifiers shift, int x, int y)>;

}  // namespace controls
