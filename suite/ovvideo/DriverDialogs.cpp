/*
 * Builds three modal dialogs whose widgets are filled in their constructors from the values passed
 * in and read back once the dialog closes. Each gets the same OK/Cancel row, so the result of a
 * modal run tells whether the user confirmed. selectSize, setValue and setDisplayRate move the
 * very widgets a user would, so a caller cannot tell a test from a person.
 */
#include "ovvideo/DriverDialogs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace ovvideo {

namespace {
// Wires OK to accept() and Cancel to reject(); without these connections the buttons would neither
// end the dialog nor set its result.
QDialogButtonBox* okCancel(QDialog* dialog) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}
}  // namespace

FormatDialog::FormatDialog(const std::vector<QSize>& sizes, QSize current, QWidget* parent)
    : QDialog(parent), sizes_(sizes), list_(new QListWidget(this)) {
  setObjectName("VideoFormatDialog");
  setWindowTitle("Video Format");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Image size (pixels):", this));
  // Rows are added in the order of sizes_, so row i always stands for sizes_[i]; selectSize and
  // chosenSize rely on that pairing.
  for (const QSize& size : sizes_)
    list_->addItem(QString("%1 x %2").arg(size.width()).arg(size.height()));
  layout->addWidget(list_);
  layout->addWidget(okCancel(this));
  // When the current size is not listed, selectSize returns false and no row is preselected.
  selectSize(current);
}

bool FormatDialog::selectSize(QSize size) {
  for (std::size_t i = 0; i < sizes_.size(); ++i) {
    if (sizes_[i] == size) {
      list_->setCurrentRow(static_cast<int>(i));
      return true;
    }
  }
  return false;
}

QSize FormatDialog::chosenSize() const {
  const int row = list_->currentRow();
  // No usable row gives an invalid QSize, which VdoShowFormat treats as nothing chosen.
  if (row < 0 || row >= static_cast<int>(sizes_.size())) return QSize();
  return sizes_[static_cast<std::size_t>(row)];
}

SourceDialog::SourceDialog(const QString& deviceName, const std::vector<VideoControl>& controls,
                           QWidget* parent)
    : QDialog(parent), controls_(controls) {
  setObjectName("VideoSourceDialog");
  setWindowTitle("Video Source");
  auto* layout = new QFormLayout(this);
  layout->addRow("Device:", new QLabel(deviceName, this));
  for (const VideoControl& control : controls_) {
    auto* slider = new QSlider(Qt::Horizontal, this);
    slider->setRange(control.minimum, control.maximum);
    slider->setSingleStep(control.step);
    slider->setValue(control.value);
    layout->addRow(control.name + ":", slider);
    // sliders_ grows in step with controls_, so index i pairs a slider with its control in
    // values() and setValue().
    sliders_.push_back(slider);
  }
  layout->addRow(okCancel(this));
}

std::vector<VideoControl> SourceDialog::values() const {
  std::vector<VideoControl> result = controls_;
  // Only the value comes from the slider; id, name and range stay as they were passed to the
  // constructor.
  for (std::size_t i = 0; i < result.size(); ++i) result[i].value = sliders_[i]->value();
  return result;
}

bool SourceDialog::setValue(uint32_t id, int value) {
  for (std::size_t i = 0; i < controls_.size(); ++i) {
    if (controls_[i].id == id) {
      sliders_[i]->setValue(value);
      return true;
    }
  }
  return false;
}

DisplayDialog::DisplayDialog(int displayRate, QWidget* parent)
    : QDialog(parent), rate_(new QSpinBox(this)) {
  setObjectName("VideoDisplayDialog");
  setWindowTitle("Video Display");
  auto* layout = new QFormLayout(this);
  // The 1..60 range matches the cap VdoSetDisplayRate applies; QSpinBox clamps a value outside it,
  // so 0 shows as 1.
  rate_->setRange(1, 60);
  rate_->setValue(displayRate);
  layout->addRow("Pictures shown per second:", rate_);
  layout->addRow(okCancel(this));
}

int DisplayDialog::displayRate() const { return rate_->value(); }
void DisplayDialog::setDisplayRate(int perSecond) { rate_->setValue(perSecond); }

}  // namespace ovvideo
