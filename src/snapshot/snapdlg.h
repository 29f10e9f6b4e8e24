// The snapshot dialog: where a still goes, the clipboard or a file. Made once for the run, so
// the destination chosen last is offered again next time.
#pragma once

#include <QDialog>
#include <QGroupBox>
#include <functional>

class QButtonGroup;
class QPushButton;
class QRadioButton;

namespace snapshot {

// A captioned group of radio buttons, one of them selected, chosen by index.
class TRadioGroup : public QGroupBox {
  Q_OBJECT
 public:
  TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent);
  int ItemIndex() const;
  void setItemIndex(int index);
  QRadioButton* item(int index) const;
  int count() const;

 private:
  QButtonGroup* buttons_;
};

class TForm_Snapdlg : public QDialog {
  Q_OBJECT
 public:
  // The destinations, in the order of RadioGroup_To's items.
  enum Destination { ToClipboard = 0, ToFile = 1 };

  // `help` runs when Help is pressed: the panel opens its help there.
  explicit TForm_Snapdlg(QWidget* parent = nullptr, std::function<void()> help = {});

  TRadioGroup* RadioGroup_To = nullptr;
  QPushButton* BitBtn_OK = nullptr;
  QPushButton* BitBtn_Cancel = nullptr;
  QPushButton* BitBtn_Help = nullptr;

  void BitBtn_HelpClick();

 private:
  std::function<void()> help_;
};

}  // namespace snapshot
