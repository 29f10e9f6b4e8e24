#include "platform/DrawDibCanvas.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

namespace platform {

DrawDibCanvas::DrawDibCanvas(QWidget* target) : QWidget(target) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setObjectName(QStringLiteral("DrawDibCanvas"));
  target->installEventFilter(this);
  fitTarget();
  show();
}

DrawDibCanvas* DrawDibCanvas::of(QWidget* target) {
  // The widget may own other children (a message box it owns, controls): only a canvas counts.
  return target ? target->findChild<DrawDibCanvas*>(QString(), Qt::FindDirectChildrenOnly)
                : nullptr;
}

void DrawDibCanvas::fitTarget() {
  QWidget* target = parentWidget();
  setGeometry(0, 0, target->width(), target->height());
  const QSize needed = canvas_.size().expandedTo(target->size());
  if (needed != canvas_.size()) {
    QImage grown(needed, QImage::Format_ARGB32_Premultiplied);
    grown.fill(Qt::transparent);
    if (!canvas_.isNull()) {
      QPainter painter(&grown);
      painter.drawImage(0, 0, canvas_);
    }
    canvas_ = grown;
  }
}

void DrawDibCanvas::put(const QImage& picture, const QRect& destination, const QRect& source) {
  QWidget* target = parentWidget();
  const QRect needed = destination.normalized();
  if (needed.right() >= canvas_.width() || needed.bottom() >= canvas_.height()) {
    // Drawing beyond the widget's current size is kept for when it grows.
    QImage grown(canvas_.size().expandedTo(QSize(needed.right() + 1, needed.bottom() + 1)),
                 QImage::Format_ARGB32_Premultiplied);
    grown.fill(Qt::transparent);
    QPainter copy(&grown);
    copy.drawImage(0, 0, canvas_);
    copy.end();
    canvas_ = grown;
  }
  const QRect area = needed.intersected(canvas_.rect());
  const QImage before = canvas_.copy(area);
  {
    QPainter painter(&canvas_);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(destination, picture, source);
  }
  if (target->children().constLast() != this) raise();  // stays above the target's other children
  // A paint handler that draws its last picture again changes nothing: asking for another
  // repaint then would repaint for ever.
  if (!target->paintingActive() && canvas_.copy(area) != before) update(area);
}

void DrawDibCanvas::clear() {
  canvas_.fill(Qt::transparent);
  update();
}

void DrawDibCanvas::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect area = event->rect();
  painter.drawImage(area.topLeft(), canvas_, area);
}

bool DrawDibCanvas::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) fitTarget();
  return QWidget::eventFilter(watched, event);
}

}  // namespace platform
