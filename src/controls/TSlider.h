// The skinned slider: an integer value between Minimum and Maximum shown as a track and a thumb
// (painted, with a 3D look, or as pictures over a background picture), set with the left mouse
// button by clicking beside the thumb or dragging it. Every change of Value raises OnValueChange.
#pragma once

#include <QImage>
#include <QWidget>

#include "controls/ControlEvents.h"
#include "controls/PixelCanvas.h"
#include "controls/TColor.h"

namespace controls {

enum TSliderOrientation { slHoriz, slVertical };

class TSlider : public QWidget {
  Q_OBJECT
 public:
  explicit TSlider(QWidget* parent = nullptr);

  int TrackWidth() const { return trackWidth_; }  // pixels across the track
  void setTrackWidth(int value);
  TColor TrackColor() const { return trackColor_; }
  void setTrackColor(TColor value);
  int ThumbSize() const { return thumbSize_; }  // pixels along the track
  void setThumbSize(int value);
  TColor ThumbColor() const { return thumbColor_; }
  void setThumbColor(TColor value);
  TSliderOrientation Orientation() const { return orientation_; }
  void setOrientation(TSliderOrientation value);
  bool Ctl3D() const { return ctl3D_; }
  void setCtl3D(bool value);
  bool BackgroundStretch() const { return backgroundStretch_; }  // stored only
  void setBackgroundStretch(bool value);
  bool ThumbStretch() const { return thumbStretch_; }
  void setThumbStretch(bool value);
  bool ThumbPictureVisible() const { return thumbPictureVisible_; }
  void setThumbPictureVisible(bool value);
  TColor Color() const { return color_; }  // background fill without a background picture
  void setColor(TColor value);

  int Minimum() const { return minimum_; }
  void setMinimum(int value);
  int Maximum() const { return maximum_; }
  void setMaximum(int value);
  int Value() const { return value_; }
  void setValue(int value);  // clamped into Minimum..Maximum; raises OnValueChange on a change

  const QImage& BackgroundPicture() const { return backgroundPicture_; }
  void setBackgroundPicture(const QImage& picture);  // copied
  const QImage& ThumbPicture() const { return thumbPicture_; }
  void setThumbPicture(const QImage& picture);  // copied

  // Where the thumb was last drawn; left is -1 until the first drawing.
  Box ThumbRect() const { return thumbRect_; }
  // Where the thumb goes for the current value.
  Box ComputeThumbRect() const;
  Box TrackRect() const;
  bool IsDragging() const { return dragging_; }

  platform::TNotifyEvent OnValueChange;
  platform::TNotifyEvent OnClick;
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void paintBackgroundAndTrack(QPainter& painter);
  void paintThumb(QPainter& painter);
  template <typename T>
  void setAndRepaint(T& field, T value) {
    if (field == value) return;
    field = value;
    update();
  }

  int trackWidth_ = 10;
  TColor trackColor_ = clBtnFace;
  int thumbSize_ = 20;
  TColor thumbColor_ = clBtnFace;
  TSliderOrientation orientation_ = slHoriz;
  int minimum_ = 0;
  int maximum_ = 100;
  int value_ = 0;
  bool ctl3D_ = true;
  bool backgroundStretch_ = false;
  bool thumbStretch_ = false;
  bool thumbPictureVisible_ = false;
  TColor color_ = clBtnFace;
  QImage backgroundPicture_;
  QImage thumbPicture_;

  Box thumbRect_{-1, 0, 0, 0};
  bool dragging_ = false;
  int dragX_ = 0;
  int dragY_ = 0;
  int dragValue_ = 0;
  bool clickPending_ = false;
};

}  // namespace controls
