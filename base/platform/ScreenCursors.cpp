/*
 * Keeps the single table of cursors by index and the widgets bound to each index, held through
 * QPointer so destroyed widgets show as null. set and bind prune those null entries before they
 * walk or search the list, so no destroyed widget is ever given a cursor.
 */
#include "platform/ScreenCursors.h"

#include <algorithm>

namespace platform {

ScreenCursors& ScreenCursors::instance() {
  static ScreenCursors table;
  return table;
}

void ScreenCursors::dropDestroyed() {
  std::erase_if(bindings_, [](const Binding& b) { return b.widget.isNull(); });
}

void ScreenCursors::set(int index, const QCursor& cursor) {
  // The cursor is stored even when no widget is bound yet, so a later bind finds it.
  cursors_[index] = cursor;
  dropDestroyed();
  for (const Binding& b : bindings_) {
    if (b.index == index) b.widget->setCursor(cursor);
  }
}

QCursor ScreenCursors::at(int index) const {
  const auto found = cursors_.find(index);
  return found == cursors_.end() ? QCursor(Qt::ArrowCursor) : found->second;
}

void ScreenCursors::bind(QWidget* widget, int index) {
  if (widget == nullptr) return;
  dropDestroyed();
  const auto existing = std::find_if(bindings_.begin(), bindings_.end(),
                                     [widget](const Binding& b) { return b.widget == widget; });
  if (existing != bindings_.end()) {
    existing->index = index;
  } else {
    bindings_.push_back({QPointer<QWidget>(widget), index});
  }
  // The widget gets the current cursor at once, which is the arrow when the index holds none yet.
  widget->setCursor(at(index));
}

void ScreenCursors::unbind(QWidget* widget) {
  // Pruning destroyed widgets here too keeps the list from growing when widgets are only unbound.
  std::erase_if(bindings_,
                [widget](const Binding& b) { return b.widget.isNull() || b.widget == widget; });
}

int ScreenCursors::boundIndex(const QWidget* widget) const {
  for (const Binding& b : bindings_) {
    if (!b.widget.isNull() && b.widget == widget) return b.index;
  }
  return -1;
}

int ScreenCursors::bindingCount() const {
  return static_cast<int>(std::count_if(bindings_.begin(), bindings_.end(),
                                        [](const Binding& b) { return !b.widget.isNull(); }));
}

}  // namespace platform
