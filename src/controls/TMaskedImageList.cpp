/*
 * Stores pictures whose key colour has already been turned into alpha, so drawing needs no
 * separate mask. add rewrites each pixel once, while image and draw only read the stored pictures.
 */
#include "controls/TMaskedImageList.h"

namespace controls {

void TMaskedImageList::add(const QImage& image, uint32_t maskRgb) {
  QImage masked = image.convertToFormat(QImage::Format_ARGB32);
  // Unpacks the red-lowest value into Qt's layout; for example 0x0000FF becomes pure red.
  const QRgb key =
      qRgb(int(maskRgb & 0xFF), int((maskRgb >> 8) & 0xFF), int((maskRgb >> 16) & 0xFF));
  for (int y = 0; y < masked.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(masked.scanLine(y));
    for (int x = 0; x < masked.width(); ++x) {
      // Matching uses RGB alone. Matched pixels become fully transparent black, and all other
      // pixels are forced fully opaque.
      if ((line[x] & 0xFFFFFF) == (key & 0xFFFFFF))
        line[x] = 0;
      else
        line[x] |= 0xFF000000u;
    }
  }
  images_.push_back(std::move(masked));
}

void TMaskedImageList::addMaskedByBottomLeft(const QImage& image) {
  // An empty image has no bottom-left pixel, so it is stored unmasked.
  if (image.isNull() || image.width() < 1 || image.height() < 1) {
    images_.push_back(image.convertToFormat(QImage::Format_ARGB32));
    return;
  }
  add(image, fromQColor(QColor::fromRgb(image.pixel(0, image.height() - 1))));
}

QImage TMaskedImageList::image(int index) const {
  if (index < 0 || index >= count()) return QImage();
  return images_[size_t(index)];
}

void TMaskedImageList::draw(QPainter& painter, int index, QPoint at, bool transparent,
                            TColor background) const {
  if (index < 0 || index >= count()) return;
  const QImage& picture = images_[size_t(index)];
  // The whole picture rectangle is filled first, and the transparent masked pixels let that
  // background show.
  if (!transparent) painter.fillRect(QRect(at, picture.size()), toQColor(background));
  painter.drawImage(at, picture);
}

}  // namespace controls
