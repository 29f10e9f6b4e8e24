#include "app/TImage.h"

#include <QMouseEvent>

namespace app {

TImage::TImage(QWidget* parent) : QLabel(parent) { setScaledContents(true); }

void TImage::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (OnMouseDown) OnMouseDown(this, event->button(), event->modifiers(), at.x(), at.y());
  else QLabel::mousePressEvent(event);
}

void TImage::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (OnMouseMove) OnMouseMove(this, event->modifiers(), at.x(), at.y());
  else QLabel::mouseMoveEvent(event);
}

void TImage::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (OnMouseUp) OnMouseUp(this, event->button(), event->modifiers(), at.x(), at.y());
  else QLabel::mouseReleaseEvent(event);
}

}  // namespace app
