// Event types of the skinned controls. An event is a std::function member of the control that is
// raised only when assigned; the sender is the control that raises it.
#pragma once

#include <QObject>
#include <Qt>
#include <functional>

namespace controls {

using TNotifyEvent = std::function<void(QObject* sender)>;

// Mouse button, modifier keys and the point in the control's coordinates.
using TMouseEvent =
    std::function<void(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(QObject* sender, Qt::KeyboardModifiers shift, int x, int y)>;

}  // namespace controls
