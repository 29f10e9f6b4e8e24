// Plays a strip of equal frames cut from one bitmap, driven by its own timer: forward, backward
// or back and forth between the frames Min and Max at Speed frames per second. While it does not
// run it shows the frame Position.
#pragma once

#include <QImage>
#include <QWidget>
#include <memory>

#include "controls/TColor.h"
#include "controls/TMaskedImageList.h"
#include "platform/Clock.h"

namespace controls {

enum TOrientation { toHorizontal, toVertical };
enum TDirection { tdForward, tdBack, tdFwdBack, tdBackFwd };

class TBmpAnimator : public QWidget {
  Q_OBJECT
 public:
  explicit TBmpAnimator(QWidget* parent = nullptr,
                        platform::Clock& clock = platform::systemClock());
  ~TBmpAnimator() override;

  const QImage& Image() const { return image_; }
  // Copies the strip; guesses Orientation and NumFrames from its shape, sets Max, re-cuts.
  void setImage(const QImage& image);
  int NumFrames() const { return numFrames_; }
  void setNumFrames(int value);
  TOrientation Orientation() const { return orientation_; }
  void setOrientation(TOrientation value);

  // The animation runs. This is the animator's own flag (it hides QWidget::setEnabled, which
  // would disable the control instead).
  bool Enabled() const { return enabled_; }
  void setEnabled(bool value);
  int Speed() const { return speed_; }  // frames per second, > 0
  void setSpeed(int value);
  TDirection Direction() const { return direction_; }
  void setDirection(TDirection value);
  int Min() const { return min_; }
  void setMin(int value);
  int Max() const { return max_; }
  void setMax(int value);
  int Position() const { return position_; }  // frame shown while not running
  void setPosition(int value);
  bool Transparent() const { return transparent_; }
  void setTransparent(bool value);
  bool AutoSize() const { return autoSize_; }
  void setAutoSize(bool value);
  TColor Color() const { return color_; }  // mask colour of the frames, background when opaque
  void setColor(TColor value);

  // The frame the timer showed last (-1 before the first tick of a run) and the next one's base.
  int CurrentFrame() const { return current_; }
  int ShownFrame() const { return shown_; }
  const TMaskedImageList& Frames() const { return frames_; }
  QSize FrameSize() const { return QSize(frameWidth_, frameHeight_); }
  uint32_t TimerInterval() const { return timer_->interval(); }  // milliseconds

  // One timer period: steps to the next frame and shows it.
  void Tick();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void rebuild();

  platform::Clock& clock_;
  std::unique_ptr<platform::Timer> timer_;
  QImage image_;
  int numFrames_ = 0;
  TOrientation orientation_ = toHorizontal;
  bool enabled_ = false;
  int speed_ = 15;
  TDirection direction_ = tdForward;
  int min_ = 0;
  int max_ = 0;
  int position_ = 0;
  bool transparent_ = false;
  bool autoSize_ = false;
  TColor color_ = clBtnFace;

  TMaskedImageList frames_;
  int current_ = 0;
  int shown_ = -1;  // frame drawn by the last tick of this run
  bool forward_ = true;
  int frameWidth_ = 60;
  int frameHeight_ = 60;
};

}  // namespace controls
