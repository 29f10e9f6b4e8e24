// The route dialog: asks which mail route the Send Mail button takes (the suite's mail
// program, the desktop's mail client through the go-between, or AOL) and whether to ask again.
// Created once and kept for the whole run, so its choice stays within a run; its texts come
// from the string table at each showing.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace app {

class TSetupMailForm : public QDialog {
  Q_OBJECT
 public:
  // Where texts come from by id; an empty text means "not held" and the fallback shows.
  using StringSource = QString (*)(int id);

  static constexpr int kDesignWidth = 297;
  static constexpr int kDesignHeight = 193;

  explicit TSetupMailForm(QWidget* parent = nullptr, StringSource strings = nullptr);

  // The font of string 50 on all seven controls; runs once, at creation.
  void FormCreate();
  // The texts, from the string table or their fallbacks; runs at every showing.
  void FormShow();

  // Places the dialog centred over `panel` (halves rounded towards zero).
  void CentreOver(const QWidget& panel);

  // Centres the dialog over `panel` and runs it modally through the user interaction; true
  // when it ended with OK.
  bool Execute(const QWidget& panel);

  // The route of the checked radio button (0 suite mail, 1 desktop client, 2 AOL), or
  // `current` when none is checked.
  int ChosenClient(int current) const;

  QLabel* Label1;
  QRadioButton* UseOvMail;
  QRadioButton* UseDefaultMail;
  QRadioButton* UseAOL;
  QCheckBox* NotShowCheck;
  QPushButton* Button1;  // OK
  QPushButton* Button2;  // Cancel

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QString text(int id, const char* fallback) const;

  StringSource strings_;
};

}  // namespace app
