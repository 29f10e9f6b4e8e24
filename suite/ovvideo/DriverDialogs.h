// The driver dialogs of the capture library: the format dialog (the device's picture sizes), the
// source dialog (the device's name and picture controls) and the display dialog (how many
// pictures per second are shown). Each is a plain modal Qt dialog run through the user
// interaction, so tests answer it like a user would.
#pragma once

#include <QDialog>
#include <QSize>
#include <vector>

#include "ovvideo/VideoDevice.h"

class QListWidget;
class QSlider;
class QSpinBox;

namespace ovvideo {

class FormatDialog : public QDialog {
  Q_OBJECT
 public:
  FormatDialog(const std::vector<QSize>& sizes, QSize current, QWidget* parent = nullptr);
  QSize chosenSize() const;
  // Selects a size as the user would (false when it is not listed).
  bool selectSize(QSize size);

 private:
  std::vector<QSize> sizes_;
  QListWidget* list_;
};

class SourceDialog : public QDialog {
  Q_OBJECT
 public:
  SourceDialog(const QString& deviceName, const std::vector<VideoControl>& controls,
               QWidget* parent = nullptr);
  // The control values as set in the dialog.
  std::vector<VideoControl> values() const;
  // Moves a control's slider as the user would (false for an unknown id).
  bool setValue(uint32_t id, int value);

 private:
  std::vector<VideoControl> controls_;
  std::vector<QSlider*> sliders_;
};

class DisplayDialog : public QDialog {
  Q_OBJECT
 public:
  DisplayDialog(int displayRate, QWidget* parent = nullptr);
  int displayRate() const;
  void setDisplayRate(int perSecond);

 private:
  QSpinBox* rate_;
};

}  // namespace ovvideo
