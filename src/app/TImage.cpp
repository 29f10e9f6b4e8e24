#include "app/TImage.h"

#include <QMouseEvent>

namespace app {

namespace {

// Where the event happened, in the picture's coordinates as they are now. The display server
// reports a move relative to where the window stood when the pointer moved; while a move of the
// window (a drag in progress) is still on its way to the server, that place is not the window's
// own. The pointer's screen position is exact, so the place is taken from it.
QPoint LocalPlace(const QWidget& widget, const QMouseEvent& event) {
  return widget.mapFromGlobal(event.globalPosition()).toPoint();
}

}  // namespace

TImage::TImage(QWidget* parent) : QLabel(parent) { setScaledContents(true); }

void TImage::mousePressEvent(QMouseEvent* event) {
  const QPoint at = LocalPlace(*this, *event);
  if (OnMouseDown)
    OnMouseDown(this, event->button(), event->modifiers(), at.x(), at.y());
  else
    QLabel::mousePressEvent(event);
}

void TImage::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = LocalPlace(*this, *event);
  if (OnMouseMove)
    OnMouseMove(this, event->modifiers(), at.x(), at.y());
  else
    QLabel::mouseMoveEvent(event);
}

void TImage::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint at = LocalPlace(*this, *event);
  if (OnMouseUp)
    OnMouseUp(this, event->button(), event->modifiers(), at.x(), at.y());
  else
    QLabel::mouseReleaseEvent(event);
}

}  // namespace app
