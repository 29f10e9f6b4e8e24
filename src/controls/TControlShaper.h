// Gives a top-level window the outline of a mask bitmap.
//
// Mask convention: the colour of the mask's top-left pixel marks the outside. Every pixel of
// exactly that colour (RGB, alpha ignored) lies outside the window; every other pixel lies
// inside. The mask's pixel (x, y) stands for the window's pixel (x, y); the window beyond the
// mask's width and height lies outside. So a skin draws its mask with the outside in any one
// colour that touches the top-left corner (for example magenta or black) and the window's area
// in any other colours.
#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include "controls/TShapeMask.h"

namespace controls {

class TControlShaper : public QObject {
  Q_OBJECT
 public:
  explicit TControlShaper(QObject* owner = nullptr);
  ~TControlShaper() override;

  // The window to shape; nullptr for none. Changing it while the shape is active takes the
  // shape off the old window and puts it on the new one.
  QWidget* ControlHandle() const { return control_; }
  void setControlHandle(QWidget* window);

  // True applies the shape to ControlHandle; false gives the window back its full rectangle.
  bool ShapeActive() const { return active_; }
  void setShapeActive(bool active);

  TShapeMask& Mask() { return mask_; }
  const TShapeMask& Mask() const { return mask_; }

  // Size of the loaded mask in pixels (0 when none is loaded).
  int MaskWidth() const { return mask_.Image().width(); }
  int MaskHeight() const { return mask_.Image().height(); }

  // The inside of the current mask.
  const QRegion& Region() const { return region_; }

  // The inside of a mask by the convention above, built from the runs of inside pixels of each
  // row; rows with the same runs are joined into one band.
  static QRegion RegionFromMask(const QImage& mask);

 private:
  void maskChanged();
  void apply();
  void release(QWidget* window);

  QPointer<QWidget> control_;
  bool active_ = false;
  bool applied_ = false;  // control_ carries our mask
  TShapeMask mask_;
  QRegion region_;
};

}  // namespace controls
