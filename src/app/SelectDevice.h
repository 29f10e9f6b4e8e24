// The device dialog: asks once which of several capture devices to use. Its picture gives it
// its size; the panel passes the device names, runs it modally and reads the chosen name.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QString>
#include <QStringList>

namespace app {

class TForm_SelectDevice : public QDialog {
  Q_OBJECT
 public:
  // Size of the dialog when it has no picture.
  static constexpr int kDesignWidth = 389;
  static constexpr int kDesignHeight = 278;
  static constexpr int kButtonWidth = 75;
  static constexpr int kButtonHeight = 25;

  // Builds the dialog and runs FormCreate. `deviceNames` in the capture library's order.
  TForm_SelectDevice(const QStringList& deviceNames, const QPixmap& picture,
                     QWidget* parent = nullptr);

  // The picture the build draws for the dialog, "Bmp/SelectDevice.bmp" in the program folder
  // (any letter case); a null picture when it is missing.
  static QPixmap LoadPicture(const QString& programFolder);

  // Lists the devices and selects the first, sizes the dialog to its picture, centres it on the
  // screen and places the controls.
  void FormCreate();
  // Texts and the label's font, from the string table. Runs at every show.
  void FormShow();
  // Takes the selected device's name and closes the dialog as accepted.
  void OKClick();

  // The name taken by OKClick; empty when the dialog was closed any other way (Escape).
  QString chosenName() const { return chosenName_; }

  QLabel* Label_Select;
  QLabel* Image;
  QComboBox* ComboBoxDevice;
  QPushButton* OK;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QStringList deviceNames_;
  QPixmap picture_;
  QString chosenName_;
};

}  // namespace app
