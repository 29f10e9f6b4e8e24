// The remote controller: a small frameless, stay-on-top window with its own skin and outline that
// carries the panel's buttons and sliders in the VGA layout. Every button runs the matching
// handler of the panel; its four sliders stay in step with the panel's. Two pages: main
// (recording, playback, snapshot, mail, volumes) and options (channels, open and save, video
// dialogs, quality and frame rate).
#pragma once

#include <QStringList>
#include <QWidget>

class QLabel;

namespace controls {
class TControlShaper;
class TSlider;
class TTransparentButton;
}  // namespace controls

namespace app {

class TImage;
class TSKYVANE;

class TControler : public QWidget {
  Q_OBJECT
 public:
  // Builds the controller for `panel`, copying its slider ranges and values; hidden until the
  // panel's VGA layout shows it.
  explicit TControler(TSKYVANE& panel);
  ~TControler() override;

  controls::TControlShaper* ControlShaper1 = nullptr;
  TImage* Image1 = nullptr;
  controls::TTransparentButton* TransparentButtonRecord = nullptr;
  controls::TTransparentButton* TransparentButtonStop = nullptr;
  controls::TTransparentButton* TransparentButtonPause = nullptr;
  controls::TTransparentButton* TransparentButtonPlay = nullptr;
  controls::TTransparentButton* TransparentButtonSendMail = nullptr;
  controls::TTransparentButton* TransparentButtonSetup = nullptr;
  controls::TSlider* SliderMic = nullptr;
  controls::TSlider* SliderSpeaker = nullptr;
  controls::TTransparentButton* TransparentButtonAdo = nullptr;
  controls::TTransparentButton* TransparentButtonVdo = nullptr;
  controls::TTransparentButton* TransparentButtonOpen = nullptr;
  controls::TTransparentButton* TransparentButtonSave = nullptr;
  controls::TTransparentButton* TransparentButtonFormat = nullptr;
  controls::TTransparentButton* TransparentButtonSource = nullptr;
  controls::TTransparentButton* TransparentButtonSnapshot = nullptr;
  controls::TSlider* SliderQuality = nullptr;
  controls::TSlider* SliderFrameRate = nullptr;
  QLabel* Label_FrameRate = nullptr;
  controls::TTransparentButton* TransparentButtonDisplay = nullptr;
  controls::TTransparentButton* TransparentButtonClose = nullptr;

  void FormCreate(QObject* Sender);
  void FormShow(QObject* Sender);
  void ShowControllerPage(bool options);

  // The page flag: the options page is shown.
  bool OptionsPage() const { return optionsPage_; }
  void setOptionsPage(bool options) { optionsPage_ = options; }

  // Drag state of the skin picture.
  bool Dragging = false;
  int DragStartX = 0;
  int DragStartY = 0;

  void TransparentButtonRecordClick(QObject* Sender);
  void TransparentButtonStopClick(QObject* Sender);
  void TransparentButtonPauseClick(QObject* Sender);
  void TransparentButtonPlayClick(QObject* Sender);
  void TransparentButtonSendMailClick(QObject* Sender);
  void TransparentButtonSetupClick(QObject* Sender);
  void TransparentButtonAdoClick(QObject* Sender);
  void TransparentButtonVdoClick(QObject* Sender);
  void TransparentButtonOpenClick(QObject* Sender);
  void TransparentButtonSaveClick(QObject* Sender);
  void TransparentButtonFormatClick(QObject* Sender);
  void TransparentButtonSourceClick(QObject* Sender);
  void TransparentButtonSnapshotClick(QObject* Sender);
  void TransparentButtonDisplayClick(QObject* Sender);
  void TransparentButtonCloseClick(QObject* Sender);
  void SliderMicValueChange(QObject* Sender);
  void SliderSpeakerValueChange(QObject* Sender);
  void SliderQualityValueChange(QObject* Sender);
  void SliderFrameRateValueChange(QObject* Sender);
  void Image1MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X,
                       int Y);
  void Image1MouseMove(QObject* Sender, Qt::KeyboardModifiers Shift, int X, int Y);
  void Image1MouseUp(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X,
                     int Y);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void CreateComponents();
  void WireEvents();
  bool MailPresent() const;
  QString ProgramFile(const QString& relative) const;
  // Tells once per run which of the controller's skin files are missing or unreadable.
  void ReportMissingSkin(const QStringList& unreadable);
  TSKYVANE& panel_;
  bool optionsPage_ = false;
};

}  // namespace app
