/*
 * Paints the slider as a background fill or picture, a track centred across the control, and a
 * thumb placed by scaling Value into the length the thumb can travel. A left press beside the
 * thumb jumps the value, and a drag from the thumb moves it by pixel distance. Every value change
 * goes through setValue, which clamps and raises OnValueChange. Look setters only schedule a
 * repaint. mousePressEvent hit-tests the rectangle that paintThumb last stored, so a press before
 * the first paint never starts a drag, because the initial rectangle {-1,0,0,0} holds no point.
 */
#include "controls/TSlider.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cstdint>

namespace controls {
namespace {

// (a * b) / c with a 64-bit product, truncated towards zero; 0 when c is 0.
int mulDiv(int64_t a, int64_t b, int64_t c) {
  // c is 0 when Maximum equals Minimum or the thumb is as long as the control; the result 0 then
  // puts the thumb at the start and leaves a press-jump at Minimum.
  if (c == 0) return 0;
  const int64_t r = a * b / c;
  // The 64-bit quotient can exceed int when the range is wide and c is small, so it is clamped
  // rather than truncated.
  return int(std::clamp<int64_t>(r, INT32_MIN, INT32_MAX));
}

}  // namespace

TSlider::TSlider(QWidget* parent) : QWidget(parent) {
  resize(50, 200);
  setAutoFillBackground(false);
}

void TSlider::setTrackWidth(int value) { setAndRepaint(trackWidth_, value); }
void TSlider::setTrackColor(TColor value) { setAndRepaint(trackColor_, value); }
void TSlider::setThumbSize(int value) { setAndRepaint(thumbSize_, value); }
void TSlider::setThumbColor(TColor value) { setAndRepaint(thumbColor_, value); }
void TSlider::setOrientation(TSliderOrientation value) { setAndRepaint(orientation_, value); }
void TSlider::setCtl3D(bool value) { setAndRepaint(ctl3D_, value); }
void TSlider::setBackgroundStretch(bool value) { setAndRepaint(backgroundStretch_, value); }
void TSlider::setThumbStretch(bool value) { setAndRepaint(thumbStretch_, value); }
void TSlider::setThumbPictureVisible(bool value) { setAndRepaint(thumbPictureVisible_, value); }
void TSlider::setColor(TColor value) { setAndRepaint(color_, value); }

void TSlider::setValue(int value) {
  if (value < minimum_)
    value = minimum_;
  else if (value > maximum_)
    value = maximum_;
  // The comparison is made after clamping, so a value outside the range whose clamped result
  // equals the current value raises no event.
  if (value == value_) return;
  value_ = value;
  if (OnValueChange) OnValueChange(this);
  // repaint() draws synchronously, so the new thumb position is visible before this returns; the
  // look setters use update() instead.
  repaint();  // the whole control at once
}

void TSlider::setMinimum(int value) {
  if (value == minimum_) return;
  minimum_ = value;
  // Pulling Value up to the new minimum goes through setValue, so OnValueChange is raised for it.
  if (value_ < minimum_) setValue(minimum_);
  update();
}

void TSlider::setMaximum(int value) {
  if (value == maximum_) return;
  maximum_ = value;
  if (value_ > maximum_) setValue(maximum_);
  update();
}

void TSlider::setBackgroundPicture(const QImage& picture) {
  backgroundPicture_ = picture.copy();
  // A picture that covers the whole control hides the parent; the last picture assigned decides.
  setAttribute(Qt::WA_OpaquePaintEvent,
               !picture.isNull() && picture.width() >= width() && picture.height() >= height());
  update();
}

void TSlider::setThumbPicture(const QImage& picture) {
  thumbPicture_ = picture.copy();
  // The thumb picture counts as covering only the thumb cell: T pixels along the track and the
  // full control across it.
  const bool covers = orientation_ == slHoriz
                          ? picture.width() >= thumbSize_ && picture.height() >= height()
                          : picture.width() >= width() && picture.height() >= thumbSize_;
  setAttribute(Qt::WA_OpaquePaintEvent, !picture.isNull() && covers);
  update();
}

Box TSlider::TrackRect() const {
  const int W = width();
  const int H = height();
  if (orientation_ == slHoriz) {
    // The track is centred across the control; for example, H=50 and TrackWidth 10 give top 20 and
    // bottom 30.
    const int top = (H - trackWidth_) / 2;
    return {0, top, W, top + trackWidth_};
  }
  const int left = (W - trackWidth_) / 2;
  return {left, 0, left + trackWidth_, H};
}

Box TSlider::ComputeThumbRect() const {
  const int W = width();
  const int H = height();
  const int T = thumbSize_;
  if (orientation_ == slHoriz) {
    // For example, W=200, T=20, range 0..100 and value 50 give mulDiv(180,50,100)=90, so the thumb
    // spans 90..110.
    const int left = mulDiv(W - T, int64_t(value_) - minimum_, int64_t(maximum_) - minimum_);
    return {left, 0, left + T, H};
  }
  // Vertical sliders grow upward: H=200, T=20 and value 25 of 0..100 give bottom 200-45=155 and
  // top 135.
  const int bottom = H - mulDiv(H - T, int64_t(value_) - minimum_, int64_t(maximum_) - minimum_);
  return {0, bottom - T, W, bottom};
}

void TSlider::paintBackgroundAndTrack(QPainter& painter) {
  PixelCanvas canvas(painter);
  if (backgroundPicture_.width() > 0 && backgroundPicture_.height() > 0) {
    // The background picture is stretched over the whole control; BackgroundStretch is not
    // consulted.
    painter.drawImage(rect(), backgroundPicture_);
  } else {
    canvas.fill({0, 0, width(), height()}, color_);
  }
  const Box track = TrackRect();
  if (ctl3D_) {
    // The 3D track is a highlight-outlined, track-coloured rectangle with shadow lines along its
    // top and left edges, which makes it look sunken.
    canvas.rectangle(track, clBtnHighlight, 1, trackColor_);
    canvas.line(track.left, track.top, track.right, track.top, clBtnShadow);
    canvas.line(track.left, track.top, track.left, track.bottom, clBtnShadow);
  } else {
    canvas.fill(track, trackColor_);
  }
}

void TSlider::paintThumb(QPainter& painter) {
  PixelCanvas canvas(painter);
  // Stored so that mousePressEvent hit-tests the thumb where it was actually drawn.
  thumbRect_ = ComputeThumbRect();
  const Box& t = thumbRect_;
  const TColor fill = isEnabled() ? thumbColor_ : clGray;
  const TColor outline = ctl3D_ ? clBtnHighlight : clBlack;
  if (thumbPictureVisible_) {
    if (thumbStretch_)
      painter.drawImage(QRect(t.left, t.top, t.right - t.left, t.bottom - t.top), thumbPicture_);
    else
      painter.drawImage(QPoint(t.left, t.top), thumbPicture_);
  } else if (ctl3D_) {
    canvas.rectangle({t.left, t.top, t.right - 1, t.bottom - 1}, outline, 1, fill);
    canvas.polyline({QPoint(t.left + 1, t.bottom - 3), QPoint(t.left + 1, t.top + 1),
                     QPoint(t.right - 2, t.top + 1)},
                    clBtnShadow);
    canvas.polyline({QPoint(t.left, t.bottom - 1), QPoint(t.right - 1, t.bottom - 1),
                     QPoint(t.right - 1, t.top - 1)},
                    clBtnShadow);
  } else {
    canvas.rectangle(t, outline, 1, fill);
  }
}

void TSlider::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintBackgroundAndTrack(painter);
  paintThumb(painter);
}

void TSlider::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  // OnMouseDown is raised for every button; only the left button goes on to change the value.
  if (OnMouseDown) OnMouseDown(this, event->button(), event->modifiers(), p.x(), p.y());
  if (event->button() != Qt::LeftButton) return;
  clickPending_ = true;
  dragX_ = p.x();
  dragY_ = p.y();
  // Drags are measured from the press point and this starting value, not from the thumb's edge.
  dragValue_ = value_;
  const Box& t = thumbRect_;
  // Right and bottom edges are exclusive, matching the half-open thumb rectangle.
  if (p.x() >= t.left && p.x() < t.right && p.y() >= t.top && p.y() < t.bottom) {
    dragging_ = true;
    return;
  }
  const int64_t range = int64_t(maximum_) - minimum_;
  if (orientation_ == slHoriz) {
    // The thumb's left edge comes to the point.
    setValue(minimum_ + mulDiv(range, p.x(), width() - thumbSize_));
  } else {
    // The thumb's bottom edge comes to the point (the minimum is at the bottom).
    setValue(minimum_ + mulDiv(range, height() - p.y(), height() - thumbSize_));
  }
}

void TSlider::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (OnMouseMove) OnMouseMove(this, event->modifiers(), p.x(), p.y());
  if (!dragging_) return;
  const int64_t range = int64_t(maximum_) - minimum_;
  const int64_t delta = orientation_ == slHoriz
                            ? mulDiv(range, p.x() - dragX_, width() - thumbSize_)
                            : mulDiv(range, dragY_ - p.y(), height() - thumbSize_);
  // The sum is clamped to int first; setValue then clamps it into Minimum..Maximum.
  setValue(int(std::clamp<int64_t>(dragValue_ + delta, INT32_MIN, INT32_MAX)));
}

void TSlider::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (event->button() == Qt::LeftButton) {
    dragging_ = false;
    // OnClick needs a left press and a release inside the control, whether the press jumped the
    // value or dragged the thumb.
    if (clickPending_ && rect().contains(p) && OnClick) OnClick(this);
    clickPending_ = false;
  }
  // Raised for every button, after the click.
  if (OnMouseUp) OnMouseUp(this, event->button(), event->modifiers(), p.x(), p.y());
}

}  // namespace controls
