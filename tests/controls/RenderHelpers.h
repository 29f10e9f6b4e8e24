// Helpers of the control tests: a backdrop widget painted in one colour (so the pixels a control
// leaves alone show it), rendering a widget tree to an image, simple pixel queries, synthetic
// glyph strips and the folder where the tests leave their pictures for a person to look at.
#pragma once

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QWidget>
#include <vector>

#include "controls/TColor.h"

namespace controls::test {

inline constexpr QRgb kBackdrop = 0xFFFF00FF;  // magenta: what the parent paints

class Backdrop : public QWidget {
 public:
  explicit Backdrop(int w, int h, QRgb color = kBackdrop) : color_(color) { resize(w, h); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgb(color_));
  }

 private:
  QRgb color_;
};

// The widget and its children as they appear on screen, as 32-bit RGB.
inline QImage render(QWidget& widget) {
  return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

inline QRgb rgbOf(TColor color) { return toQColor(color).rgb() | 0xFF000000u; }
inline QRgb pixel(const QImage& image, int x, int y) { return image.pixel(x, y) | 0xFF000000u; }

// The smallest rectangle holding every pixel of `color`; null when there is none.
inline QRect boundsOf(const QImage& image, QRgb color, QRect within = QRect()) {
  if (within.isNull()) within = image.rect();
  int left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
  for (int y = within.top(); y <= within.bottom(); ++y)
    for (int x = within.left(); x <= within.right(); ++x)
      if (pixel(image, x, y) == (color | 0xFF000000u)) {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
      }
  if (right < 0) return QRect();
  return QRect(QPoint(left, top), QPoint(right, bottom));
}

inline int countOf(const QImage& image, QRgb color) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (pixel(image, x, y) == (color | 0xFF000000u)) ++n;
  return n;
}

// A strip of square cells of `size` pixels: each cell is filled with its colour and has a
// one-pixel border in `maskColor` (so its bottom-left pixel is the mask colour).
inline QImage glyphStrip(const std::vector<QRgb>& cellColors, int size,
                         QRgb maskColor = 0xFF00FF00) {
  QImage strip(size * int(cellColors.size()), size, QImage::Format_RGB32);
  strip.fill(maskColor);
  QPainter p(&strip);
  for (size_t i = 0; i < cellColors.size(); ++i)
    p.fillRect(int(i) * size + 1, 1, size - 2, size - 2, QColor::fromRgb(cellColors[i]));
  return strip;
}

// Where the tests leave pictures of the controls (inside the build folder).
inline QString pictureFolder() {
  const QString folder = QStringLiteral(CORVANA_BINARY_DIR "/controls-pictures");
  QDir().mkpath(folder);
  return folder;
}

// Saves a picture scaled up by `zoom` (nearest neighbour) so single pixels can be seen.
inline bool savePicture(const QImage& image, const QString& name, int zoom = 4) {
  const QImage big = image.scaled(image.width() * zoom, image.height() * zoom,
                                  Qt::IgnoreAspectRatio, Qt::FastTransformation);
  return big.save(pictureFolder() + "/" + name + ".png");
}

}  // namespace controls::test
