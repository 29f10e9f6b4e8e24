/*
 * Turns every line, fill and outline into QPainter::fillRect calls on whole pixels. line handles
 * only horizontal and vertical segments, polyline chains lines, and rectangle and bevel build
 * rings out of them, moving one pixel inwards per ring.
 */
#include "controls/PixelCanvas.h"

#include <algorithm>

namespace controls {

void PixelCanvas::line(int x0, int y0, int x1, int y1, TColor color) {
  const QColor c = toQColor(color);
  // A diagonal segment, or one whose two points are equal, draws nothing. For a leftward line from
  // x0 = 5 to x1 = 2 the fill is QRect(3, y, 3, 1): pixels 5, 4 and 3, so it starts at x0 and
  // stops before x1.
  if (y0 == y1) {
    if (x1 > x0)
      painter_.fillRect(QRect(x0, y0, x1 - x0, 1), c);
    else if (x1 < x0)
      painter_.fillRect(QRect(x1 + 1, y0, x0 - x1, 1), c);
  } else if (x0 == x1) {
    if (y1 > y0)
      painter_.fillRect(QRect(x0, y0, 1, y1 - y0), c);
    else
      painter_.fillRect(QRect(x0, y1 + 1, 1, y0 - y1), c);
  }
}

// The pointer aims into the initializer list, which lives until the call returns.
void PixelCanvas::polyline(std::initializer_list<QPoint> points, TColor color) {
  const QPoint* previous = nullptr;
  for (const QPoint& p : points) {
    if (previous) line(previous->x(), previous->y(), p.x(), p.y(), color);
    previous = &p;
  }
}

void PixelCanvas::fill(const Box& box, TColor color) {
  // An empty or inverted box draws nothing.
  if (box.right <= box.left || box.bottom <= box.top) return;
  painter_.fillRect(QRect(box.left, box.top, box.right - box.left, box.bottom - box.top),
                    toQColor(color));
}

void PixelCanvas::rectangle(const Box& box, TColor pen, int penWidth, TColor brush) {
  fill(box, brush);
  Box edge = box;
  // Each ring stops before a box that has collapsed; a pen width of 0 still draws one ring.
  for (int i = 0; i < std::max(1, penWidth); ++i) {
    if (edge.right <= edge.left || edge.bottom <= edge.top) break;
    line(edge.left, edge.top, edge.right, edge.top, pen);
    // The bottom and right edges sit one pixel inside, because right and bottom are exclusive.
    line(edge.left, edge.bottom - 1, edge.right, edge.bottom - 1, pen);
    line(edge.left, edge.top, edge.left, edge.bottom, pen);
    line(edge.right - 1, edge.top, edge.right - 1, edge.bottom, pen);
    edge = {edge.left + 1, edge.top + 1, edge.right - 1, edge.bottom - 1};
  }
}

void PixelCanvas::bevel(Box& box, TColor top, TColor bottom, int width) {
  for (int i = 0; i < width; ++i) {
    const int r = box.right - 1;
    const int b = box.bottom - 1;
    polyline({QPoint(box.left, b), QPoint(box.left, box.top), QPoint(r, box.top)}, top);
    // This polyline starts at (r, top), which the top polyline left undrawn, and ends at left - 1
    // so the bottom line still covers column left. The bottom colour therefore owns both the
    // top-right and the bottom-left corners.
    polyline({QPoint(r, box.top), QPoint(r, b), QPoint(box.left - 1, b)}, bottom);
    box = {box.left + 1, box.top + 1, box.right - 1, box.bottom - 1};
  }
}

}  // namespace controls
