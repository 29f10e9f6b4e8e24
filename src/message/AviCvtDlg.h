// The AVI conversion progress dialog: a text, a progress bar and an OK button, driven by the
// progress messages the AVI converter sends to its window while a conversion runs (the video
// stage, then the sound stage when the AVI has sound). It closes itself when the last stage is
// done.
#pragma once

#include <QDialog>

#include "platform/MessageWindow.h"

class QLabel;
class QPushButton;

namespace controls {
class TGProgress;
}

class TAviDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TAviDlg(QWidget* parent = nullptr);
  ~TAviDlg() override;

  QLabel* Label1 = nullptr;
  controls::TGProgress* m_progressBar = nullptr;
  QPushButton* OkButton = nullptr;
  QPushButton* CancelButton = nullptr;

  // Whether the AVI being converted has sound: without it the video stage is the last one.
  bool HasSound() const { return hasSound_; }
  void SetHasSound(bool hasSound) { hasSound_ = hasSound; }

  void FormShow(QObject* Sender);
  void OkButtonClick(QObject* Sender);
  // Stops the conversion: the converter's next message is answered with a stop (Escape too).
  void CancelButtonClick(QObject* Sender);
  // The user stopped the conversion shown last.
  bool Cancelled() const { return cancelled_; }

  // The window the converter sends its progress messages to (handled on this dialog's thread).
  platform::WindowHandle messageWindow() { return &window_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void StageStart(platform::Message& message);
  void Progress(platform::Message& message);
  void VideoStageDone(platform::Message& message);
  void SoundStageStart(platform::Message& message);
  void SoundStageDone(platform::Message& message);
  // Every converter message is answered with whether the conversion goes on.
  void Answer(platform::Message& message) const;

  platform::MessageWindow window_;
  bool hasSound_ = false;
  bool cancelled_ = false;
};
