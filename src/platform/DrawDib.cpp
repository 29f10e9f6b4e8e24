/*
 * Draws 24-bit DIB pictures onto Qt widgets. DrawDib checks the header, turns the bits into a
 * QImage and gives it to a DrawDibCanvas: a transparent child laid over the target that keeps
 * everything drawn in its own image and repaints from it. The canvas is made on the first draw and
 * follows the target's size through an event filter. A draw from another thread is queued to the
 * target's thread, and begin and draw fail until open is called.
 */
#include "platform/DrawDib.h"

#include <QEvent>
#include <QMetaObject>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QThread>
#include <cstdlib>
#include <cstring>

namespace platform {

BitmapInfoHeader BitmapInfoHeader::rgb24(int width, int height) {
  BitmapInfoHeader header;
  header.biWidth = width;
  header.biHeight = height;
  header.biSizeImage = static_cast<uint32_t>(header.imageSize());
  return header;
}

size_t BitmapInfoHeader::stride() const {
  // Each row is padded to a multiple of 4 bytes; e.g. width 5 needs 15 bytes, stored as 16.
  return biWidth <= 0 ? 0 : (static_cast<size_t>(biWidth) * 3 + 3) / 4 * 4;
}

// The sign of biHeight only gives the row order, so its size counts; it is widened to 64 bits
// before abs.
size_t BitmapInfoHeader::imageSize() const { return stride() * static_cast<size_t>(std::abs(static_cast<int64_t>(biHeight))); }

bool BitmapInfoHeader::valid() const {
  constexpr int32_t kLargest = 8192;
  // Only uncompressed 24-bit pictures with a width of 1 to 8192 and a non-zero height of at most
  // 8192 either way pass.
  return biBitCount == 24 && biCompression == 0 && biWidth > 0 && biWidth <= kLargest && biHeight != 0 &&
         biHeight >= -kLargest && biHeight <= kLargest;
}

DrawDibCanvas::DrawDibCanvas(QWidget* target) : QWidget(target) {
  // Clicks pass through to the target beneath.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setObjectName(QStringLiteral("DrawDibCanvas"));
  // The target's resize events keep the canvas covering the whole target.
  target->installEventFilter(this);
  fitTarget();
  show();
}

DrawDibCanvas* DrawDibCanvas::of(QWidget* target) {
  return target ? target->findChild<DrawDibCanvas*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void DrawDibCanvas::fitTarget() {
  QWidget* target = parentWidget();
  setGeometry(0, 0, target->width(), target->height());
  // The image only grows, so pictures beyond a shrunken target are still there when it grows
  // again.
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
  // Kept so the drawn area can be compared afterwards.
  const QImage before = canvas_.copy(area);
  {
    QPainter painter(&canvas_);
    // Source mode replaces the pixels, alpha included, instead of blending over what was there.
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
  // Only the region being repainted is copied from the canvas.
  painter.drawImage(area.topLeft(), canvas_, area);
}

bool DrawDibCanvas::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) fitTarget();
  // The event still goes on to the target; the filter never swallows it.
  return QWidget::eventFilter(watched, event);
}

bool DrawDib::open() {
  open_ = true;
  return true;
}

bool DrawDib::begin(const BitmapInfoHeader& header, int destinationWidth, int destinationHeight, int sourceWidth,
                    int sourceHeight, unsigned) {
  // Only the format is kept; the sizes are checked but not stored.
  if (!open_ || !header.valid() || destinationWidth <= 0 || destinationHeight <= 0 || sourceWidth <= 0 ||
      sourceHeight <= 0)
    return false;
  format_ = header;
  return true;
}

void DrawDib::close() {
  open_ = false;
  // After close, begin and draw fail until open is called again.
  format_ = BitmapInfoHeader();
}

QImage DrawDib::toImage(const BitmapInfoHeader& header, const void* bits, size_t size) {
  // Bits shorter than the header's image size give a null image, and draw then fails.
  if (!header.valid() || bits == nullptr || size < header.imageSize()) return QImage();
  const int width = header.biWidth;
  const int height = std::abs(header.biHeight);
  const size_t stride = header.stride();
  QImage image(width, height, QImage::Format_RGB888);
  if (image.isNull()) return image;
  const auto* source = static_cast<const uint8_t*>(bits);
  for (int row = 0; row < height; ++row) {
    // A positive height means bottom-up rows; e.g. with height 3, image row 0 takes source row 2.
    const int sourceRow = header.biHeight > 0 ? height - 1 - row : row;
    const uint8_t* in = source + static_cast<size_t>(sourceRow) * stride;
    uint8_t* out = image.scanLine(row);
    for (int x = 0; x < width; ++x) {
      // The DIB stores each pixel as blue, green, red; they are swapped into RGB888 order.
      out[3 * x + 0] = in[3 * x + 2];
      out[3 * x + 1] = in[3 * x + 1];
      out[3 * x + 2] = in[3 * x + 0];
    }
  }
  return image;
}

bool DrawDib::draw(QWidget* target, int x, int y, int w, int h, const BitmapInfoHeader& header, const void* bits,
                   size_t size, int srcX, int srcY, int srcW, int srcH, unsigned) {
  if (!open_ || target == nullptr || w <= 0 || h <= 0 || srcW <= 0 || srcH <= 0) return false;
  QImage picture = toImage(header, bits, size);
  if (picture.isNull()) return false;
  const QRect destination(x, y, w, h);
  const QRect source(srcX, srcY, srcW, srcH);
  // The QPointer makes a queued call skip a target destroyed before it runs; the picture and
  // rectangles are captured with the lambda.
  auto put = [target = QPointer<QWidget>(target), picture, destination, source] {
    if (!target) return;
    DrawDibCanvas* canvas = DrawDibCanvas::of(target);
    if (!canvas) canvas = new DrawDibCanvas(target);
    canvas->put(picture, destination, source);
  };
  if (target->thread() == QThread::currentThread()) {
    put();
    return true;
  }
  // The result only says the call was queued, not that it drew.
  return QMetaObject::invokeMethod(target, put, Qt::QueuedConnection);
}

}  // namespace platform
