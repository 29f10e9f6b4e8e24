/*
 * Draws a block progress bar into an off-screen image and copies that image to the widget on
 * paint. Setters change state and call draw, which either repaints the whole surface or, after a
 * rising position, paints only the blocks over what is already there. A falling position, a resize
 * or a hidden widget marks the surface stale, so the next paint rebuilds it. stale_, blocksOnly_
 * and lastDrawn_ together decide which path is taken. The number and colour of blocks come from
 * LastBlock and BlockColor, which work from Min, Max, Position, Color and the current width.
 */
#include "controls/TGProgress.h"

#include <QPainter>

#include "controls/PixelCanvas.h"
#include "platform/UserInteraction.h"

namespace controls {

TGProgress::TGProgress(QWidget* parent) : QWidget(parent) {
  // Default size 150×16, which with Min 0 and Max 100 shows blocks 0 to 14 at full position.
  resize(150, 16);
  // No automatic background fill, so the parent shows through wherever the surface stays
  // transparent.
  setAutoFillBackground(false);
}

bool TGProgress::checkRange(int value) {
  // Zero is allowed; any negative value raises the error box and the caller stores nothing.
  if (value >= 0) return true;
  platform::userInteraction().messageBox(
      this, QStringLiteral("Value must be between 0 and 2147483647"), QStringLiteral("Error"),
      platform::MB_OK | platform::MB_ICONERROR);
  return false;
}

void TGProgress::setMin(int value) {
  if (!checkRange(value)) return;
  min_ = value;
  // Raising Min past the position pulls the position up to it. lastDrawn_ follows, so the next
  // setPosition compares against the value actually shown.
  if (position_ < min_) position_ = lastDrawn_ = min_;
  blocksOnly_ = false;  // the scale changed: every block moves
  draw();
}

void TGProgress::setMax(int value) {
  if (!checkRange(value)) return;
  max_ = value;
  if (position_ > max_) position_ = lastDrawn_ = max_;
  blocksOnly_ = false;
  draw();
}

void TGProgress::setStep(int value) {
  if (checkRange(value)) step_ = value;
}

void TGProgress::setPosition(int value) {
  // The value is clamped against Max first and Min second, so if Min exceeds Max the position ends
  // at Min.
  if (value > max_) value = max_;
  if (value < min_) value = min_;
  position_ = value;
  // A lower position must erase blocks, which painting blocks alone cannot do, so the whole
  // surface is rebuilt at the next paint.
  if (position_ < lastDrawn_) {
    invalidate();
  } else {
    blocksOnly_ = true;
    draw();
  }
  lastDrawn_ = position_;
}

void TGProgress::setTransparent(bool value) {
  transparent_ = value;
  invalidate();
}
void TGProgress::setGradientBar(bool value) {
  gradientBar_ = value;
  draw();
}
void TGProgress::setFrameColor1(TColor value) {
  frameColor1_ = value;
  draw();
}
void TGProgress::setFrameColor2(TColor value) {
  frameColor2_ = value;
  draw();
}
void TGProgress::setBackgroundColor(TColor value) {
  backgroundColor_ = value;
  draw();
}
void TGProgress::setColor(TColor value) {
  color_ = value;
  draw();
}

int TGProgress::GradientStep(TColor color, int width) {
  int base = 3;
  int multiplier = 2;
  switch (color) {
    case clBlack:
    case clLime:
    case clNavy:
    case clBlue:
    case clAqua:
      base = 4;
      multiplier = 2;
      break;
    case clMaroon:
    case clOlive:
    case clPurple:
      base = 2;
      multiplier = 2;
      break;
    case clRed:
    case clYellow:
    case clGray:
    case clSilver:
    case clFuchsia:
    case clWhite:
      base = 3;
      multiplier = -2;
      break;
    case clGreen:
    case clTeal:
      base = 4;
      multiplier = 3;
      break;
    default:
      break;
  }
  // Bars 250 pixels wide or less use base times multiplier; wider bars use the base alone. clRed
  // gives −6 at width 150 and 3 at width 300, and colours not listed give 6 and 3.
  return width <= 250 ? base * multiplier : base;
}

uint32_t TGProgress::BlockColor(int i) const {
  if (!gradientBar_) return ColorToRGB(color_);
  // The sum is a plain integer; a colour that runs past 24 bits keeps its low 24 bits.
  const int64_t sum = int64_t(ColorToRGB(color_)) + int64_t(i) * GradientStep(color_, width());
  // With a base RGB of 0x000004 and a step of −6, block 1 sums to −2 and becomes 0xFFFFFE.
  return uint32_t(sum) & 0xFFFFFFu;
}

int TGProgress::LastBlock() const {
  // Needed because at Min the formula gives −4/range, which truncates to 0 and would show block 0.
  if (position_ == min_) return -1;
  const int64_t range = int64_t(max_) - min_;
  if (range <= 0) return -1;  // an empty range shows nothing
  // Min 0, Max 100, width 150: Position 50 gives (7500 − 4)/100/10 = 7, so blocks 0..7 show;
  // Position 100 gives 14.
  return int((int64_t(position_ - min_) * width() - 4) / range / 10);
}

void TGProgress::draw() {
  // Hidden: nothing is drawn now, and the whole bar is painted when it is shown again.
  if (isHidden()) {
    stale_ = true;
    return;
  }
  // Blocks alone are painted only when the surface is current and matches the widget's size;
  // otherwise everything is redrawn.
  if (!blocksOnly_ || stale_ || surface_.size() != size()) {
    paintWhole();
  } else {
    QPainter painter(&surface_);
    paintBlocks(painter);
  }
  // On screen now, not at the next turn of the event loop: a long task on this thread (a
  // conversion) moves the bar without returning to the loop in between.
  repaint();
}

void TGProgress::invalidate() {
  stale_ = true;
  update();
}

void TGProgress::paintBlocks(QPainter& painter) {
  PixelCanvas canvas(painter);
  const int W = width();
  const int H = height();
  const int last = LastBlock();
  for (int i = 0; i <= last; ++i) {
    // Block i is filled from x 10·i+2 to 10·i+10 and from y 2 to H−2, so block 3 spans x 32 to 40.
    canvas.fill({10 * i + 2, 2, 10 * i + 10, H - 2}, TColor(BlockColor(i)));
    canvas.line(W - 1, 1, W - 1, H - 1, frameColor2_);
  }
}

void TGProgress::paintWhole() {
  // The surface is reallocated only when the size changed. It is then cleared to transparent so
  // unpainted pixels let the parent show.
  if (surface_.size() != size()) surface_ = QImage(size(), QImage::Format_ARGB32_Premultiplied);
  surface_.fill(Qt::transparent);
  QPainter painter(&surface_);
  PixelCanvas canvas(painter);
  const int W = width();
  const int H = height();
  // With Transparent set no background is filled, leaving only the blocks and the frame opaque.
  if (!transparent_) canvas.fill({1, 1, W - 1, H - 1}, backgroundColor_);
  paintBlocks(painter);
  // Blocks are painted before the frame, so the frame lines lie over the block ends.
  canvas.polyline({QPoint(0, H), QPoint(0, 0), QPoint(W, 0)}, frameColor1_);
  canvas.polyline({QPoint(W - 1, 1), QPoint(W - 1, H - 1), QPoint(0, H - 1)}, frameColor2_);
  blocksOnly_ = false;
  stale_ = false;
  ++fullPaints_;
}

void TGProgress::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A resize leaves the surface at its old size; marking it stale rebuilds it at the next paint.
  stale_ = true;
}

void TGProgress::paintEvent(QPaintEvent*) {
  // Also rebuilds a surface that was left stale while the widget was hidden.
  if (stale_ || surface_.size() != size()) paintWhole();
  QPainter painter(this);
  painter.drawImage(0, 0, surface_);
}

}  // namespace controls
