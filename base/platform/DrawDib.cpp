/*
 * Describes 24-bit bitmaps, turns them into top-down RGB QImages and gives each picture to the
 * target widget's DrawDibCanvas, which is made on the first draw. begin only checks a format and
 * records it. draw needs open but uses the header it is handed, and a draw from another thread is
 * queued with a copied image.
 */
#include "platform/DrawDib.h"

#include "platform/DrawDibCanvas.h"

#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <cstdlib>

namespace platform {

BitmapInfoHeader BitmapInfoHeader::rgb24(int width, int height) {
  BitmapInfoHeader header;
  header.biWidth = width;
  header.biHeight = height;
  header.biSizeImage = static_cast<uint32_t>(header.imageSize());
  return header;
}

size_t BitmapInfoHeader::stride() const {
  // Rows are padded to 4 bytes: width 5 needs 15 bytes, giving (15+3)/4*4 = 16.
  return biWidth <= 0 ? 0 : (static_cast<size_t>(biWidth) * 3 + 3) / 4 * 4;
}

size_t BitmapInfoHeader::imageSize() const {
  // Widened to 64 bits before abs, so a height of INT32_MIN does not overflow.
  return stride() * static_cast<size_t>(std::abs(static_cast<int64_t>(biHeight)));
}

bool BitmapInfoHeader::valid() const {
  constexpr int32_t kLargest = 8192;
  return biBitCount == 24 && biCompression == 0 && biWidth > 0 && biWidth <= kLargest &&
         biHeight != 0 && biHeight >= -kLargest && biHeight <= kLargest;
}

bool DrawDib::open() {
  open_ = true;
  return true;
}

bool DrawDib::begin(const BitmapInfoHeader& header, int destinationWidth, int destinationHeight,
                    int sourceWidth, int sourceHeight, unsigned) {
  if (!open_ || !header.valid() || destinationWidth <= 0 || destinationHeight <= 0 ||
      sourceWidth <= 0 || sourceHeight <= 0)
    return false;
  format_ = header;
  return true;
}

void DrawDib::close() {
  open_ = false;
  format_ = BitmapInfoHeader();
}

QImage DrawDib::toImage(const BitmapInfoHeader& header, const void* bits, size_t size) {
  if (!header.valid() || bits == nullptr || size < header.imageSize()) return QImage();
  const int width = header.biWidth;
  const int height = std::abs(header.biHeight);
  const size_t stride = header.stride();
  QImage image(width, height, QImage::Format_RGB888);
  if (image.isNull()) return image;
  const auto* source = static_cast<const uint8_t*>(bits);
  for (int row = 0; row < height; ++row) {
    // Bottom-up data (positive height) stores the bottom row first, so output row 0 reads source
    // row height-1.
    const int sourceRow = header.biHeight > 0 ? height - 1 - row : row;
    const uint8_t* in = source + static_cast<size_t>(sourceRow) * stride;
    uint8_t* out = image.scanLine(row);
    for (int x = 0; x < width; ++x) {
      // Source pixels are blue-green-red and Format_RGB888 is red-green-blue, so the first and
      // third bytes swap.
      out[3 * x + 0] = in[3 * x + 2];
      out[3 * x + 1] = in[3 * x + 1];
      out[3 * x + 2] = in[3 * x + 0];
    }
  }
  return image;
}

bool DrawDib::draw(QWidget* target, int x, int y, int w, int h, const BitmapInfoHeader& header,
                   const void* bits, size_t size, int srcX, int srcY, int srcW, int srcH,
                   unsigned) {
  if (!open_ || target == nullptr || w <= 0 || h <= 0 || srcW <= 0 || srcH <= 0) return false;
  QImage picture = toImage(header, bits, size);
  if (picture.isNull()) return false;
  const QRect destination(x, y, w, h);
  const QRect source(srcX, srcY, srcW, srcH);
  // Captures the picture and rectangles by value and the widget through QPointer, so a queued call
  // no longer needs the caller's bits and does nothing once the widget is gone.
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
  // True once the call is queued; the picture appears later on the target's thread.
  return QMetaObject::invokeMethod(target, put, Qt::QueuedConnection);
}

}  // namespace platform
