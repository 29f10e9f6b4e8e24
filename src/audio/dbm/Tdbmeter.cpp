/*
 * Draws the meter in software: Compose fills an RGB32 image with the separator colour, paints one
 * box per segment in its zone's lit or back colour according to LitCount, then draws the bevel,
 * and paintEvent copies the image onto the widget. Setters go through store, which repaints only
 * on a change; each paint recomposes, so a resize needs no setter.
 */
#include "audio/dbm/Tdbmeter.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace audio {

namespace {

// Nearest integer, halves to even.
int nearest(double x) {
  // Ties go to even in the default rounding mode (2.5 gives 2, 3.5 gives 4); the clamps keep the
  // cast defined beyond the int range.
  const double r = std::nearbyint(x);
  if (r >= 2147483647.0) return 2147483647;
  if (r <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(r);
}

// Filled rectangle drawn the way the panel's drawing rules say: the corners in any order, the
// right and bottom edges (the larger coordinates) left out. Outline and inside share one colour
// in this control, so the rectangle is a plain fill.
void rectangle(QImage& image, int x1, int y1, int x2, int y2, QRgb colour) {
  // Corners are sorted and clipped, so only the part inside the image is filled; equal coordinates
  // fill nothing.
  const int left = std::max(0, std::min(x1, x2));
  const int right = std::min(image.width(), std::max(x1, x2));
  const int top = std::max(0, std::min(y1, y2));
  const int bottom = std::min(image.height(), std::max(y1, y2));
  for (int y = top; y < bottom; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    std::fill(row + left, row + right, colour);
  }
}

// A one-pixel pen moving from `from` to `to` along a row or a column; the end point is not
// drawn, so the next line of a polyline starts on it.
void lineTo(QImage& image, QPoint& from, QPoint to, QRgb colour) {
  // Steps are -1, 0 or +1, so the two points must share a row or column; off-image pixels are
  // skipped, which lets the bevel pens start outside the image.
  const int dx = (to.x() > from.x()) - (to.x() < from.x());
  const int dy = (to.y() > from.y()) - (to.y() < from.y());
  for (QPoint p = from; p != to; p += QPoint(dx, dy)) {
    if (p.x() >= 0 && p.y() >= 0 && p.x() < image.width() && p.y() < image.height())
      image.setPixel(p, colour);
  }
  from = to;
}

}  // namespace

Tdbmeter::Tdbmeter(QWidget* owner) : QWidget(owner) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(80, 17);
}

Tdbmeter::~Tdbmeter() = default;

template <typename T>
void Tdbmeter::store(T& field, const T& value) {
  if (field == value) return;
  field = value;
  Paint();
}

void Tdbmeter::SetBevelStyle(TBevelCut value) { store(bevelStyle_, value); }

void Tdbmeter::SetBevelWidth(uint8_t value) {
  if (value == 0) value = 1;
  // Checked against the current size: at height 17 anything above 5 becomes 1.
  if (value > height() / 3 || value > width() / 3) value = 1;
  store(bevelWidth_, value);
}

void Tdbmeter::SetGreenColor(const QColor& value) { store(greenColor_, value); }
void Tdbmeter::SetGreens(int value) { store(greens_, value); }
void Tdbmeter::SetGreenMax(int value) { store(greenMax_, value); }
void Tdbmeter::SetGreenBack(const QColor& value) { store(greenBack_, value); }
void Tdbmeter::SetYellowColor(const QColor& value) { store(yellowColor_, value); }
void Tdbmeter::SetYellows(int value) { store(yellows_, value); }
void Tdbmeter::SetYellowMax(int value) { store(yellowMax_, value); }
void Tdbmeter::SetYellowBack(const QColor& value) { store(yellowBack_, value); }
void Tdbmeter::SetRedColor(const QColor& value) { store(redColor_, value); }
void Tdbmeter::SetReds(int value) { store(reds_, value); }
void Tdbmeter::SetRedMax(int value) { store(redMax_, value); }
void Tdbmeter::SetRedBack(const QColor& value) { store(redBack_, value); }
void Tdbmeter::SetShowJustOne(bool value) { store(showJustOne_, value); }
void Tdbmeter::SetSepWidth(int value) { store(sepWidth_, value); }
void Tdbmeter::SetSepColor(const QColor& value) { store(sepColor_, value); }
void Tdbmeter::SetStyle(Tdbmeterstyle value) { store(style_, value); }
void Tdbmeter::SetDirection(tdbmeterdirection value) { store(direction_, value); }
void Tdbmeter::SetPosition(int value) { store(position_, value); }

int Tdbmeter::LitCount() const {
  // Defaults (3 green segments over 50 levels, 2 yellow over 25, 1 red over 25): position 25 gives
  // 3/50*25 = 1.5, rounded to 2; position 60 gives 2/25*10 = 0.8, rounded to 1, plus 3 = 4.
  const int n = greens_ + yellows_ + reds_;
  // Levels are compared in 64 bits so that extreme ranges cannot overflow.
  const int64_t p = position_;
  const int64_t g = greens_ > 0 ? greenMax_ : 0;
  const int64_t y = yellows_ > 0 ? yellowMax_ : 0;
  int lit;
  if (p >= g + y + redMax_) {
    lit = n;
  } else if (p > g + y) {
    if (reds_ == 0) {
      lit = n;
    } else {
      lit = nearest(static_cast<double>(reds_) / redMax_ * static_cast<double>(p - g - y)) +
            greens_ + yellows_;
      // Entering a zone lights its first segment: position 80 gives 1/25*5 = 0.2, rounded to 0, so
      // 5 becomes 6.
      if (lit == greens_ + yellows_) ++lit;
    }
  } else if (p > g) {
    if (yellows_ == 0) {
      lit = n;
    } else {
      lit = nearest(static_cast<double>(yellows_) / static_cast<double>(y) *
                    static_cast<double>(p - g)) +
            greens_;
      if (lit == greens_) ++lit;
    }
  } else {
    lit = g == 0 ? 0
                 : nearest(static_cast<double>(greens_) / static_cast<double>(g) *
                           static_cast<double>(p));
  }
  // Position 1 gives 0.06, rounded to 0, so one segment lights.
  if (lit == 0 && position_ != 0) lit = 1;
  return lit;
}

const QImage& Tdbmeter::Compose() {
  const int w = width();
  const int h = height();
  // A zero width or height gives a null image and nothing is drawn.
  if (bitmap_.size() != QSize(w, h)) bitmap_ = QImage(w, h, QImage::Format_RGB32);
  if (bitmap_.isNull()) return bitmap_;

  rectangle(bitmap_, 0, 0, w, h, sepColor_.rgb());

  const int n = greens_ + yellows_ + reds_;
  if (n > 0) {
    const bool horizontal = style_ == dsHorizontal;
    const int size = horizontal ? w : h;  // along the bar
    // The remainder size % n stays in the separator colour: 80 pixels and 6 segments give 13-pixel
    // segments and 2 spare pixels.
    const int s = size / n;               // segment length
    const int c = horizontal ? h : w;     // across the bar
    if (s > sepWidth_) {
      const int lit = LitCount();
      // ddLeftUp mirrors v to size - v - 1, putting segment 1 at the right or bottom end;
      // rectangle takes corners in either order.
      const auto along = [&](int v) { return direction_ == ddLeftUp ? size - v - 1 : v; };
      const auto box = [&](int a1, int a2, QRgb colour) {
        a1 = along(a1);
        a2 = along(a2);
        if (horizontal)
          rectangle(bitmap_, a1, 0, a2, c - 1, colour);
        else
          rectangle(bitmap_, 0, a1, c - 1, a2, colour);
      };
      for (int i = 1; i <= n; ++i) {
        const bool isLit = i <= lit && (!showJustOne_ || i == lit);
        QColor colour;
        if (i > greens_ + yellows_)
          colour = isLit ? redColor_ : redBack_;
        else if (i > greens_)
          colour = isLit ? yellowColor_ : yellowBack_;
        else
          colour = isLit ? greenColor_ : greenBack_;
        box((i - 1) * s, i * s, colour.rgb());
        // Covers the last sepWidth pixels of segment i and the next segment's first pixel, which
        // that segment's fill paints over again.
        if (sepWidth_ > 0) box(i * s - sepWidth_, i * s + 1, sepColor_.rgb());
      }
    }
  }

  int b = bevelStyle_ == bvNone ? 0 : bevelWidth_;
  // Rechecked because the control may have been resized since SetBevelWidth.
  if (b > h / 3 || b > w / 3) b = 1;
  if (b > 0) {
    const QRgb white = qRgb(0xFF, 0xFF, 0xFF);
    const QRgb gray = qRgb(0x80, 0x80, 0x80);
    const QRgb first = bevelStyle_ == bvLowered ? white : gray;
    const QRgb second = bevelStyle_ == bvLowered ? gray : white;
    for (int k = 0; k < b; ++k) {
      // Ring k: bottom row, then right column, in the first colour, with the end points left out.
      QPoint pen(-1, h - 1 - k);
      lineTo(bitmap_, pen, QPoint(w - 1 - k, h - 1 - k), first);
      lineTo(bitmap_, pen, QPoint(w - 1 - k, -1), first);
    }
    for (int k = 0; k < b; ++k) {
      // Drawn second, so this colour wins at the top-right corner; the left column stops above the
      // bottom b rows.
      QPoint pen(w, k);
      lineTo(bitmap_, pen, QPoint(k, k), second);
      lineTo(bitmap_, pen, QPoint(k, h - b), second);
    }
  }
  return bitmap_;
}

void Tdbmeter::Paint() {
  Compose();
  update();
}

void Tdbmeter::paintEvent(QPaintEvent*) {
  Compose();
  QPainter painter(this);
  painter.drawImage(0, 0, bitmap_);
}

void Tdbmeter::mousePressEvent(QMouseEvent* event) {
  // For moves Qt reports Qt::NoButton; positions are truncated to int.
  if (OnMouseDown) OnMouseDown(this, event->button(), event->position().x(), event->position().y());
}

void Tdbmeter::mouseMoveEvent(QMouseEvent* event) {
  if (OnMouseMove) OnMouseMove(this, event->button(), event->position().x(), event->position().y());
}

void Tdbmeter::mouseReleaseEvent(QMouseEvent* event) {
  if (OnMouseUp) OnMouseUp(this, event->button(), event->position().x(), event->position().y());
}

}  // namespace audio
