// A progress bar drawn as a row of 8-pixel blocks (one per 10 pixels), plain or in a colour
// gradient, inside a two-colour frame. Rising positions only add blocks; a falling position
// repaints the whole bar. The bar keeps what it has drawn in its own surface, so the parent shows
// through wherever it has not painted (with Transparent, everything but the blocks and frame).
#pragma once

#include <QImage>
#include <QWidget>

#include "controls/TColor.h"

namespace controls {

class TGProgress : public QWidget {
  Q_OBJECT
 public:
  explicit TGProgress(QWidget* parent = nullptr);

  bool Transparent() const { return transparent_; }
  void setTransparent(bool value);
  bool GradientBar() const { return gradientBar_; }
  void setGradientBar(bool value);
  TColor FrameColor1() const { return frameColor1_; }  // left and top lines
  void setFrameColor1(TColor value);
  TColor FrameColor2() const { return frameColor2_; }  // right and bottom lines
  void setFrameColor2(TColor value);
  TColor BackgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(TColor value);
  TColor Color() const { return color_; }  // block colour and base of the gradient
  void setColor(TColor value);

  // Min, Max and Step accept 0..2147483647; a negative value shows "Value must be between 0 and
  // 2147483647" and is not stored.
  int Min() const { return min_; }
  void setMin(int value);
  int Max() const { return max_; }
  void setMax(int value);
  int Step() const { return step_; }  // stored only
  void setStep(int value);
  int Position() const { return position_; }
  void setPosition(int value);  // clamped into Min..Max

  // Index of the last block shown for the current position; -1 for none.
  int LastBlock() const;
  // The step added to the colour per block, by the raw Color value and the bar's width.
  static int GradientStep(TColor color, int width);
  // The RGB value (red lowest) of block i.
  uint32_t BlockColor(int i) const;

  // Full repaints of the surface so far (rising positions add blocks without one).
  int FullPaintCount() const { return fullPaints_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool checkRange(int value);
  void draw();        // now: whole bar, or the blocks only when that flag is set
  void invalidate();  // whole bar at the next paint
  void paintWhole();
  void paintBlocks(QPainter& painter);

  bool transparent_ = false;
  bool gradientBar_ = false;
  TColor frameColor1_ = clGrayText;
  TColor frameColor2_ = clBtnHighlight;
  TColor backgroundColor_ = clBtnFace;
  int step_ = 10;
  int min_ = 0;
  int max_ = 100;
  int position_ = 0;
  TColor color_ = clMaroon;

  int lastDrawn_ = 0;        // the position last drawn
  bool blocksOnly_ = false;  // only the blocks need drawing
  bool stale_ = true;        // the surface needs a whole repaint
  int fullPaints_ = 0;
  QImage surface_;  // what the bar has painted; transparent elsewhere
};

}  // namespace controls
