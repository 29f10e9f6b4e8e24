/*
 * Cuts one bitmap strip into equal frames held in a TMaskedImageList and steps through them on a
 * platform timer. setImage and the shape setters call rebuild, which works out the frame size,
 * re-cuts the frames and repaints. The timer calls Tick, which moves current_ according to
 * Direction and records it in shown_. paintEvent draws shown_ while the animation runs and
 * Position while it does not, or a framed placeholder when there is no image.
 */
#include "controls/TBmpAnimator.h"

#include <QPainter>

#include "controls/PixelCanvas.h"

namespace controls {

TBmpAnimator::TBmpAnimator(QWidget* parent, platform::Clock& clock)
    : QWidget(parent), clock_(clock), timer_(clock.createTimer()) {
  resize(60, 60);
  setAutoFillBackground(false);
  // The period follows Speed from the start (15 frames per second: 66 ms).
  timer_->setInterval(uint32_t(1000 / speed_));
  timer_->onTimer = [this] { Tick(); };
}

// With the callback cleared, no later tick of the timer can reach this widget.
TBmpAnimator::~TBmpAnimator() {
  timer_->setEnabled(false);
  timer_->onTimer = nullptr;
}

void TBmpAnimator::setImage(const QImage& image) {
  image_ = image.copy();
  if (!image_.isNull() && image_.width() > 0 && image_.height() > 0) {
    const int w = image_.width();
    const int h = image_.height();
    orientation_ = h >= w ? toVertical : toHorizontal;
    // For example, a 240x60 strip is horizontal with 4 frames, and a 60x60 image is vertical with
    // 1 frame. A shape that neither side divides keeps the frame count already set.
    if (w % h == 0)
      numFrames_ = w / h;
    else if (h % w == 0)
      numFrames_ = h / w;
    else if (numFrames_ == 0)
      numFrames_ = 1;
  }
  // setMax clamps to the new frame count, and rebuild then re-cuts the strip with the orientation
  // just guessed.
  setMax(numFrames_ - 1);
  rebuild();
}

void TBmpAnimator::setNumFrames(int value) {
  if (value == numFrames_) return;
  numFrames_ = value;
  setMax(numFrames_ - 1);
  rebuild();
}

void TBmpAnimator::setOrientation(TOrientation value) {
  if (value == orientation_) return;
  orientation_ = value;
  rebuild();
}

void TBmpAnimator::setEnabled(bool value) {
  if (value == enabled_) return;
  enabled_ = value;
  timer_->setEnabled(value);
  // Every start and stop resets the run to Min, and shown_ stays at -1 until the first tick.
  current_ = min_;
  shown_ = -1;
  update();
}

void TBmpAnimator::setSpeed(int value) {
  if (value == speed_) return;
  speed_ = value;
  if (speed_ > 0) timer_->setInterval(uint32_t(1000 / speed_));  // 0 would divide by zero: ignored
}

void TBmpAnimator::setDirection(TDirection value) {
  if (value == direction_) return;
  direction_ = value;
  // The backward directions start at Max and move down; the others start at Min.
  if (value == tdBack || value == tdBackFwd) {
    forward_ = false;
    current_ = max_;
  } else {
    forward_ = true;
    current_ = min_;
  }
}

void TBmpAnimator::setMin(int value) {
  if (value == min_) return;
  min_ = value;
  if (min_ > max_) min_ = max_;
  // The checks run in this order, so the last one wins. With 4 frames and Max 3, setMin(5) gives
  // 3, and with no frames the result ends up at 0.
  if (min_ >= numFrames_) min_ = numFrames_ - 1;
  if (min_ < 0) min_ = 0;
}

void TBmpAnimator::setMax(int value) {
  if (value == max_) return;
  max_ = value;
  if (max_ < min_) max_ = min_;
  if (max_ >= numFrames_) max_ = numFrames_ - 1;
  if (max_ < 0) max_ = 0;
}

void TBmpAnimator::setPosition(int value) {
  position_ = value;
  // The frame is clamped only from above, to the last frame.
  if (position_ > numFrames_ - 1) position_ = numFrames_ - 1;
  update();
}

void TBmpAnimator::setTransparent(bool value) {
  if (value == transparent_) return;
  transparent_ = value;
  rebuild();
}

void TBmpAnimator::setAutoSize(bool value) {
  if (value == autoSize_) return;
  autoSize_ = value;
  rebuild();
}

void TBmpAnimator::setColor(TColor value) {
  if (value == color_) return;
  color_ = value;
  rebuild();
}

void TBmpAnimator::rebuild() {
  frames_.clear();
  if (image_.isNull() || image_.width() == 0 || image_.height() == 0) return;
  if (numFrames_ == 0) {
    // setNumFrames(1) sets Max to 0 and calls rebuild again, which then cuts the single frame.
    setNumFrames(1);  // rebuilds in turn
    return;
  }
  // The frame size comes from integer division, so a 250-pixel-wide strip of 4 frames gives
  // 62-pixel frames and leaves the last 2 columns unused.
  if (orientation_ == toVertical) {
    frameWidth_ = image_.width();
    frameHeight_ = image_.height() / numFrames_;
  } else {
    frameWidth_ = image_.width() / numFrames_;
    frameHeight_ = image_.height();
  }
  for (int k = 0; k < numFrames_; ++k) {
    const QRect cell = orientation_ == toVertical
                           ? QRect(0, k * frameHeight_, frameWidth_, frameHeight_)
                           : QRect(k * frameWidth_, 0, frameWidth_, frameHeight_);
    // Each frame uses Color, resolved to RGB, as its mask colour.
    frames_.add(image_.copy(cell), ColorToRGB(color_));
  }
  if (autoSize_) resize(frameWidth_, frameHeight_);
  update();
}

void TBmpAnimator::Tick() {
  switch (direction_) {
    case tdForward:
      ++current_;
      if (current_ > max_) current_ = min_;
      break;
    case tdBack:
      --current_;
      if (current_ < min_ || current_ < 0) current_ = max_;
      break;
    // The animation turns at each end without showing that frame twice. With Min 0, Max 2 and a
    // start at 0 the frames go 1, 2, 1, 0, 1.
    case tdFwdBack:
    case tdBackFwd:
      if (forward_) {
        if (current_ < max_) {
          ++current_;
        } else {
          forward_ = false;
          --current_;
        }
      } else {
        if (current_ > min_) {
          --current_;
        } else {
          forward_ = true;
          ++current_;
        }
      }
      break;
  }
  shown_ = current_;
  update();
}

void TBmpAnimator::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (image_.isNull() || image_.width() == 0 || image_.height() == 0) {
    PixelCanvas(painter).rectangle({0, 0, width(), height()}, clBlack, 1, clBtnFace);
    return;
  }
  // While the animation runs, the frame shown is the one the last tick chose.
  const int frame = enabled_ ? shown_ : position_;
  frames_.draw(painter, frame, QPoint(0, 0), transparent_, color_);
}

}  // namespace controls
