// A picture on the panel (skin pictures, captions, the sound picture) that passes the mouse
// presses, moves and releases made on it on as events in its own coordinates.
#pragma once

#include <QLabel>

#include "controls/ControlEvents.h"

namespace app {

class TImage : public QLabel {
  Q_OBJECT
 public:
  explicit TImage(QWidget* parent = nullptr);

  controls::TMouseEvent OnMouseDown;
  controls::TMouseMoveEvent OnMouseMove;
  controls::TMouseEvent OnMouseUp;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace app
