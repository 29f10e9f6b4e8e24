// The main panel TSKYVANE: the program's main window. Its handlers and helpers are its methods,
// grouped by subsystem into the Panel*.cpp files of each source folder; its state is grouped
// into small structs owned by those folders. Every component event is bound to its handler in
// one place, WireEvents.
#pragma once

#include <QPointer>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/HandOverGate.h"
#include "app/LayoutState.h"
#include "app/ShellState.h"
#include "capture/DeviceChoice.h"
#include "capture/PlaybackState.h"
#include "capture/RecordingState.h"
#include "capture/TransportState.h"
#include "mail/MailState.h"
#include "message/MessageState.h"
#include "platform/UserInteraction.h"
#include "platform/Message.h"
#include "platform/MessageWindow.h"
#include "platform/StringTable.h"
#include "snapshot/SnapshotState.h"

class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QRadioButton;
class QTextBrowser;
class TAviDlg;

namespace audio {
class TAudeoRecorder;
class TMixer;
class Tdbmeter;
}  // namespace audio

namespace capture {
class TCapVideo;
}  // namespace capture

namespace player {
class TMediaPlayer;
class VMPlayer;
}  // namespace player

namespace snapshot {
class TForm_Snapdlg;
}  // namespace snapshot

namespace platform {
class Clock;
class Timer;
}  // namespace platform

namespace controls {
class TBmpAnimator;
class TControlShaper;
class TNestedSaveDialog;
class TSlider;
class TTransparentButton;
}  // namespace controls

namespace app {

class TImage;
class TSetupMailForm;
class TSplashForm;

// Window class and title under which the panel can be found by other processes.
inline constexpr const char* kPanelClassName = "TSKYVANE";
inline constexpr const char* kPanelTitle = platform::kProgramTitle;

// Size the panel has until a skin's mask gives it its shape.
inline constexpr int kDesignWidth = 632;
inline constexpr int kDesignHeight = 303;

// The address the title button opens.
inline constexpr const char* kMakerWebSite = "https://corvana.example/";

// What the panel is made from: the program file it runs as (its folder is the program folder,
// its settings file is named after it), the clock its timers follow, and the environment that
// names the user's folders when the program is installed.
struct PanelSetup {
  PanelSetup(const QString& programFolder);  // the program "Skyvane" in that folder
  PanelSetup(const QString& programFile, platform::Clock& clock,
             QProcessEnvironment environment = QProcessEnvironment::systemEnvironment());
  QString programFile;
  platform::Clock* clock;
  QProcessEnvironment environment;
};

// The program folder as [Vpanel] Path holds it: without its trailing '/', except the root.
QString FolderForSettings(const QString& programFolder);

class TSKYVANE : public QWidget {
  Q_OBJECT
 public:
  // Builds the form and runs the constructor steps; FormCreate is the start routine's next call.
  explicit TSKYVANE(const PanelSetup& setup, QWidget* parent = nullptr);
  ~TSKYVANE() override;

  ShellState shell;
  TransportState transport;
  RecordingState recording;
  PlaybackState playback;
  MessageState message;
  MailState mail;
  SnapshotState snapshot;

  // Components, in the form's declaration order; all are children of the form.
  audio::Tdbmeter* dbmeter1 = nullptr;
  audio::TMixer* Mixer1 = nullptr;
  std::unique_ptr<platform::Timer> Timer1;
  capture::TCapVideo* CapVideo1 = nullptr;
  controls::TSlider* Slider_Mic = nullptr;
  controls::TSlider* Slider_Speaker = nullptr;
  controls::TSlider* Slider_FrameRate = nullptr;
  controls::TSlider* Slider_Quality = nullptr;
  TImage* Image_Main176 = nullptr;
  TImage* Image_FrameRate = nullptr;
  TImage* Image_Compression_1 = nullptr;
  TImage* Image_FrameRateNum = nullptr;
  TImage* Image_Compression_2 = nullptr;
  TImage* Image_MainSetup176 = nullptr;
  QLabel* Label_FrameRate = nullptr;
  QLabel* Label_Overlay = nullptr;
  QLabel* Label_FileSize = nullptr;
  QLabel* Label_FileName = nullptr;
  QLabel* Label_CaptureFrameRate = nullptr;
  QFrame* Panel_Record = nullptr;
  QLabel* Label_Time = nullptr;
  platform::FileDialogRequest OpenDialog1;         // what the open dialog asks
  platform::FileDialogRequest SaveDialog_SaveDIB;  // what the snapshot's save dialog asks
  audio::TAudeoRecorder* AudeoRecorder1 = nullptr;
  controls::TTransparentButton* TransparentButton_CardMaker = nullptr;
  controls::TTransparentButton* TransparentButton_Record = nullptr;
  controls::TTransparentButton* TransparentButton_Stop = nullptr;
  controls::TTransparentButton* TransparentButton_Pause = nullptr;
  controls::TTransparentButton* TransparentButton_Save = nullptr;
  controls::TTransparentButton* TransparentButton_Audio = nullptr;
  controls::TTransparentButton* TransparentButton_Video = nullptr;
  controls::TTransparentButton* TransparentButton_Setup = nullptr;
  controls::TTransparentButton* TransparentButton_Open = nullptr;
  controls::TTransparentButton* TransparentButton_Min = nullptr;
  controls::TTransparentButton* TransparentButton_Close = nullptr;
  controls::TTransparentButton* TransparentButton_Help = nullptr;
  controls::TTransparentButton* TransparentButton_Play = nullptr;
  controls::TTransparentButton* TransparentButton_PinTitle = nullptr;
  controls::TTransparentButton* TransparentButton_VidoeFormat = nullptr;
  controls::TTransparentButton* TransparentButton_VideoSource = nullptr;
  controls::TTransparentButton* TransparentButton_Olvenna = nullptr;
  controls::TTransparentButton* TransparentButton_Video_d = nullptr;
  controls::TTransparentButton* TransparentButton_SendMail = nullptr;
  controls::TTransparentButton* TransparentButton_Snap = nullptr;
  controls::TTransparentButton* TransparentButton_Snap_d = nullptr;
  controls::TTransparentButton* TransparentButton_Album = nullptr;
  controls::TTransparentButton* TransparentButton_Audio_d = nullptr;
  TImage* ImageAudio = nullptr;
  controls::TTransparentButton* ToAviPanel = nullptr;
  controls::TNestedSaveDialog* NestedSaveDialog_SaveFile = nullptr;
  controls::TTransparentButton* TransparentButtonDisplay = nullptr;
  QComboBox* ComboBoxSource = nullptr;
  controls::TTransparentButton* TinyBmp = nullptr;
  controls::TBmpAnimator* SoundAnimator = nullptr;
  QRadioButton* RecordExe = nullptr;
  QRadioButton* RecordAvi = nullptr;
  controls::TSlider* TrackBar1 = nullptr;
  player::VMPlayer* myPlayer = nullptr;
  player::TMediaPlayer* MediaPlayer1 = nullptr;  // plays AVI and WAV files
  controls::TControlShaper* CtrlShape = nullptr;
  QMenu* PopupMenu1 = nullptr;

  // Window shapes, reference size and page of the layouts (PanelLayout.cpp).
  LayoutState layoutState;

  // Files handed over by a second start, held back while a question or a save runs.
  HandOverGate handOver;

  // The remote controller window (made last by the start routine; may be null).
  QPointer<QWidget> Controler;

  // Dialogs made once and kept for the run.
  TAviDlg* AviDlg = nullptr;                        // progress of an AVI conversion
  snapshot::TForm_Snapdlg* Form_Snapdlg = nullptr;  // where a still goes
  TSetupMailForm* SetupMailForm = nullptr;          // which mail route Send Mail takes

  // The splash window: owns the panel's message boxes until the first show removes it.
  void setSplash(std::unique_ptr<TSplashForm> splash);
  TSplashForm* SplashForm() const { return splash_.get(); }
  // The owner of message boxes: the splash while it exists, else the panel.
  QWidget* BoxOwner();

  // The receiving end of window messages addressed to the panel (copy-data, system commands).
  platform::MessageWindow& messageWindow() { return window_; }

  // Lifecycle.
  void FormCreate(QObject* Sender);
  void FormShow(QObject* Sender);
  void FormClose(QObject* Sender);
  void FormDestroy(QObject* Sender);
  bool FormShowDone() const { return formShown_; }
  bool FormCloseDone() const { return formClosed_; }

  // Settings: read at creation, written at close; the clean-up of working files.
  void LoadSettings();
  void MakeUserFolders();
  void SaveSettings();
  void DeleteWorkingFiles();

  void SetBusyCursor(bool on);

  // Window handlers.
  void FormKeyDown(QObject* Sender, int Key, Qt::KeyboardModifiers Shift);
  void PopupMenu1Popup(QObject* Sender);
  void TransparentButton_MinClick(QObject* Sender);
  void TransparentButton_CloseClick(QObject* Sender);
  void TransparentButton_PinTitleClick(QObject* Sender);
  void TransparentButton_PinTitleMouseEnter(QObject* Sender);
  void TransparentButton_HelpClick(QObject* Sender);
  void Image_Main176MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift,
                              int X, int Y);
  void Image_Main176MouseMove(QObject* Sender, Qt::KeyboardModifiers Shift, int X, int Y);
  void Image_Main176MouseUp(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift,
                            int X, int Y);
  // Ends the program without questions (a signal or the end of the session): FormClose runs
  // with no message box.
  void CloseWithoutQuestions();

  // Volumes.
  void Mixer1MicVolumeChanged(QObject* Sender, long Value);
  void Mixer1SpeakerVolumeChanged(QObject* Sender, long Value);
  void Slider_MicValueChange(QObject* Sender);
  void Slider_SpeakerValueChange(QObject* Sender);
  void Mixer1WaveInVolumeChanged(QObject* Sender, long Value);
  void Mixer1WaveOutVolumeChanged(QObject* Sender, long Value);

  // Transport helpers shared by recording, playback, opening and saving. Every change of a
  // control that has a twin in the controller window is made on the twin too (while the
  // controller exists) through SetEnabledWithTwin/SetDownWithTwin; the twin alone changes
  // through SetTwinEnabled/SetTwinDown, named by the controller's control name.
  void SetTransportButtons(bool recordEnabled, bool playEnabled);
  void SetPanelControlsEnabled(bool e);
  void UpdatePlayAvailability();
  void ReportVideoStartFailure();
  // Camera choice (PanelCamera.cpp). Opens live video on the user's camera, else on the camera
  // in use before, else on the first other one that opens, with one box naming what happened
  // when it is not the user's; keeps the camera that opened for the next start. Null when no
  // camera opened.
  HCAPWND StartCamera(int requestedSizeClass);
  // The device list shows `devices` (refilled when they changed), each item carrying the
  // device's identity.
  void ShowDeviceList(const capture::DeviceList& devices);
  // The list selects the camera live video runs on (none while video is off).
  void SelectOpenDevice();
  // The list is usable while devices are listed and nothing records or plays.
  void UpdateDeviceListEnabled();
  void SetEnabledWithTwin(QWidget* control, bool enabled);
  void SetDownWithTwin(controls::TTransparentButton* button, bool down);
  void SetTwinEnabled(const char* twinName, bool enabled);
  void SetTwinDown(const char* twinName, bool down);
  void SetTwinValue(const char* twinName, int value);
  // The controller's twin of a panel control, or null (no controller, or no twin).
  QWidget* TwinOf(const QWidget* control) const;
  // Label_Time as hours:minutes:seconds of `seconds`.
  void ShowClock(uint32_t seconds);
  // The size label text of `kilobytes`: " 1,234.5 KB".
  static QString SizeLabelText(double kilobytes);
  // Shows `kilobytes` in the size label, in a font that fits it whole (see FitFileSizeLabel).
  void ShowFileSize(double kilobytes);
  // The size label's font: the panel's, made smaller (to 6 points at least) while its text is
  // wider than the label, so that a long recording's " 15,216.0 KB" is never cut off.
  void FitFileSizeLabel();
  // The frame size of the panel's size class: 176x144, 352x288 or 640x480.
  QSize FrameSizeOfLayout() const;

  // Recording controls.
  void TransparentButton_VideoClick(QObject* Sender);
  void TransparentButton_AudioClick(QObject* Sender);
  void TransparentButton_RecordClick(QObject* Sender);
  void TransparentButton_StopClick(QObject* Sender);
  void TransparentButton_Video_dClick(QObject* Sender);
  void TransparentButton_Audio_dClick(QObject* Sender);
  // The recording half of Stop, and the clock update of a recording.
  void StopRecording();
  void UpdateRecordingClock();
  void AudeoRecorder1Error(QObject* Sender);
  void Slider_QualityValueChange(QObject* Sender);
  void Slider_FrameRateValueChange(QObject* Sender);
  void RecordExeClick(QObject* Sender);
  void RecordAviClick(QObject* Sender);
  void Timer1Timer(QObject* Sender);
  void AudeoRecorder1CurrentSize(QObject* Sender, uint32_t RecordSize);
  void CapVideo1CompressBegin(QObject* Sender, uintptr_t lSize, uintptr_t lpBuffer);
  void CapVideo1Compress(QObject* Sender, uintptr_t lSize, uintptr_t lpBuffer);
  void CapVideo1CompressEnd(QObject* Sender);
  void CapVideo1VideoFormatChanged(QObject* Sender);
  void CapVideo1VideoFormatError(QObject* Sender);
  void CapVideo1FormatNotChange(QObject* Sender);
  void CapVideo1RecordFail(QObject* Sender);
  void CapVideo1DeviceFault(QObject* Sender);
  void CapVideo1Snapshot(QObject* Sender);
  // Steps shared by the recording handlers: whether Record has a channel to record from; a
  // warning box; undoing a Record that did not start; closing MediaPlayer1 before a new
  // recording; the end of a sound-only recording; the controls at the end of a video recording;
  // the assembled message read into MessageStream (false: "Recording failed." shown); the
  // recorded AVI opened in MediaPlayer1.
  bool RecordPossible() const;
  // Shows the sound-only picture while only sound is on, else the live picture.
  void ShowChannelPicture();
  void ShowRecordingWarning(int textId);
  void AbandonRecordStart();
  void ReleaseMediaPlayer();
  void EndSoundRecording();
  void EndVideoRecordingControls(bool playEnabled);
  bool LoadAssembledRecording();
  void OpenRecordedAvi();

  // Local playback.
  void TransparentButton_PlayClick(QObject* Sender);
  void TransparentButton_PauseClick(QObject* Sender);
  // The playback half of Stop, and the clock update while playing.
  void StopPlayback();
  void UpdatePlaybackClock();
  void MediaPlayer1Notify(QObject* Sender);
  void TrackBar1ValueChange(QObject* Sender);
  void TrackBar1MouseDown(QObject* Sender);
  void TrackBar1MouseUp(QObject* Sender);
  void myPlayerPlayEnd(QObject* Sender);
  void myPlayeroldPlayEnd(QObject* Sender);
  void myPlayerUpdatePos(QObject* Sender);
  void EndPlayback();
  void AbortPlayback();
  // Pause, resume or Stop found nothing playable: "Playback failed.", Pause up, and a running
  // playback ends.
  void EndUnplayablePlayback();
  // Playback helpers: whether the current kind plays through MediaPlayer1, a playback box
  // (string id, icon), and opening a file in MediaPlayer1 for a playback.
  bool PlaysThroughMediaPlayer() const;
  void ShowPlaybackBox(int id, unsigned icon);
  bool OpenInMediaPlayer(const QString& file, bool reopen);

  // Opening and saving.
  // Opens `file` without asking the user.
  void OpenCommandLineFile(const QString& file);
  void TransparentButton_OpenClick(QObject* Sender);
  void TransparentButton_SaveClick(QObject* Sender);
  void OpenMessageFile();
  bool LoadSelfExecutable(int headerOffset);
  bool CheckMediaDetails(const QString& file, std::array<uint8_t, 96>& block);
  // Saves the current recording; an empty target asks the user for one.
  void SaveRecording(const QString& target);
  // Runs a long step of opening a file (MediaPlayer1 reading a long AVI's sound) on a worker
  // thread while the panel goes on painting, with its progress shown (PanelLongStep.cpp).
  void RunLongStep(const std::function<void(const std::function<void(double)>&)>& step);
  // Converts an AVI into a self-playing message, showing AviDlg; false on failure.
  bool ConvertAviFile(const QString& source, const QString& target);
  // Finds the header area in a player stub or message and keeps its offset in HeaderOffset
  // (unchanged when none is found); returns HeaderOffset.
  int LocateHeader(const QString& path);

  // Stills and companions.
  void TransparentButton_SnapClick(QObject* Sender);
  // Starts playing a sound file of the program folder without waiting for it.
  void PlaySoundFile(const QString& name);
  void TransparentButton_CardMakerClick(QObject* Sender);
  void TransparentButton_AlbumClick(QObject* Sender);

  // Mail (PanelMail.cpp). The go-between operations give 0 for ready or accepted and nonzero
  // for a failure; _SMAPI_Done gives the go-between's answer, or 0 without one.
  void TransparentButton_SendMailClick(QObject* Sender);
  int _SMAPI_Init();
  int _SMAPI_SendMail();
  int _SMAPI_SendDocument(const QString& path);
  intptr_t _SMAPI_Done();
  bool _AOL_Init();
  bool _AOL_SendMail();
  bool _AOL_SendDocument(const QString& path);
  // A reply of the mail go-between: copy-data 259 (a mail without attachment is over) or 260
  // (with attachment).
  intptr_t MapiReply(const platform::CopyData& data);

  // Layout and skins.
  void LoadSkinGlyphs();
  void ApplyLayout();
  // The shapers' masks and first settings (constructor).
  void CreateShapers();
  // The pictures compiled into the program: window icon, sound animation, TinyBmp (constructor).
  void LoadProgramPictures();
  // Makes `shaper` the active one, shapes, sizes and places the window.
  void ApplyShape(controls::TControlShaper* shaper);
  void ShowCaptureControls(bool show);
  void ShowOptionControls(bool show);
  void ApplyVgaControls(bool vga);
  // Sizes the buttons, pictures and slider thumbs from their skin pictures.
  void SizeControlsFromGlyphs();
  // The screen rectangle the panel is placed on.
  QRect ScreenRect() const;
  // A skin picture of the skin folder (name in any letter case); null, and remembered for the
  // warning, when it cannot be read.
  QImage ReadSkinPicture(const QString& name);
  // Tells the user once per run which skin files could not be read.
  void ReportUnreadableSkins();
  // True when the program folder holds a skin (masks or pages); without one the panel stands
  // in its plain arrangement.
  bool Skinned() const;
  void TransparentButton_SetupClick(QObject* Sender);
  void TransparentButton_VidoeFormatClick(QObject* Sender);
  void TransparentButton_VideoSourceClick(QObject* Sender);
  void TransparentButtonDisplayClick(QObject* Sender);
  void ComboBoxSourceChange(QObject* Sender);
  // The device list as it opens: read afresh, so a camera plugged in since shows up.
  void ComboBoxSourceDropDown(QObject* Sender);
  void ToAviPanelClick(QObject* Sender);
  // Places the controls in the design size while no skin gives them their places.
  void ArrangeUnskinned();

  // Hand-over receiver: a file name from a second start, or a reply of the mail go-between. A
  // file arriving while the panel asks the user something or saves waits in `handOver`.
  intptr_t WMCopyData(const platform::CopyData& data);
  // Opens a file handed over, unless a recording or a playback runs by now.
  void OpenHandedOver(const QString& file);
  // System-command filter: the close command is swallowed, the rest goes to default handling.
  void WMSysCommand(platform::Message& message);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void CreateComponents();
  void WireEvents();
  void SetHints();
  // A control's hint (see controls/Hint.h): its tooltip and accessible description, and the
  // name of a control that does not show a value.
  void SetHint(QWidget* control, const QString& hint);
  // The installed capture devices, in the library's order.
  capture::DeviceList InstalledDevices() const;
  void ChooseDevice(const capture::DeviceList& installed);
  void ShowWriteFailure(const QString& error);
  // Mail steps (PanelMail.cpp).
  struct MailAttachment;
  MailAttachment MakeMailAttachment(bool clientRoute);
  void SuiteMailRoute();
  void MapiRoute();
  void AolRoute();
  void MailBox(const QString& text, unsigned icon);
  void ShowMapiError();
  void ShowAolError();
  // The go-between has a request of the panel's: the panel waits disabled for its reply,
  // watched each second in case the go-between goes away; and the end of that wait.
  void AwaitGoBetween(const platform::RemoteWindow& goBetween);
  void EndGoBetweenWait();
  void CheckGoBetween();

  platform::Clock& clock_;
  platform::MessageWindow window_;
  std::unique_ptr<TSplashForm> splash_;
  QPointer<QTextBrowser> helpWindow_;
  bool formShown_ = false;
  bool formClosed_ = false;
  bool formDestroyed_ = false;
};

}  // namespace app
