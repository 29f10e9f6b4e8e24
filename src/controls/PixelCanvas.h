// Pixel-exact drawing of the controls' frames and outlines: lines that stop one pixel short of
// their end point, rectangles whose right and bottom edges are exclusive, and nested bevels.
// Everything is drawn with whole-pixel fills, so the result never depends on anti-aliasing.
#pragma once

#include <QPainter>

#include "controls/TColor.h"

namespace controls {

// A rectangle given by its edges; right and bottom lie just outside it.
struct Box {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

class PixelCanvas {
 public:
  explicit PixelCanvas(QPainter& painter) : painter_(painter) {}

  // A horizontal or vertical line from (x0, y0) towards (x1, y1), without its end point.
  void line(int x0, int y0, int x1, int y1, TColor color);

  // Lines through the points in turn, each without its end point (the last point is not drawn).
  void polyline(std::initializer_list<QPoint> points, TColor color);

  // Fills the box.
  void fill(const Box& box, TColor color);

  // The box outlined with a pen of `penWidth` pixels (0 draws one pixel) and filled inside.
  // A wider pen grows inwards from the outline.
  void rectangle(const Box& box, TColor pen, int penWidth, TColor brush);

  // `width` nested one-pixel frames just inside `box`: top and left edges in `top`, bottom and
  // right edges in `bottom` (which own the top-right and bottom-left corners). The box shrinks by
  // one pixel on every side per frame and stays shrunk for the caller.
  void bevel(Box& box, TColor top, TColor bottom, int width);

 private:
  QPainter& painter_;
};

}  // namespace controls
