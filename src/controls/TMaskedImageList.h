// A list of equally sized pictures, each with a mask made from one colour of it: pixels of that
// colour are masked (transparent). Drawing either lets the mask alone decide (transparent) or
// shows masked pixels in a background colour. Used for button glyphs and animator frames.
#pragma once

#include <QImage>
#include <QPainter>
#include <vector>

#include "controls/TColor.h"

namespace controls {

class TMaskedImageList {
 public:
  void clear() { images_.clear(); }
  int count() const { return int(images_.size()); }

  // Adds `image`, masking every pixel whose RGB equals `maskColor` (red in the lowest byte).
  void add(const QImage& image, uint32_t maskRgb);

  // Adds `image` masked by the colour of its bottom-left pixel.
  void addMaskedByBottomLeft(const QImage& image);

  // The masked picture (ARGB32, masked pixels fully transparent); null for a bad index.
  QImage image(int index) const;

  // Draws picture `index` with its top-left corner at `at`. Transparent: masked pixels leave the
  // destination as it is; otherwise they are drawn in `background`. A bad index draws nothing.
  void draw(QPainter& painter, int index, QPoint at, bool transparent, TColor background) const;

 private:
  std::vector<QImage> images_;
};

}  // namespace controls
