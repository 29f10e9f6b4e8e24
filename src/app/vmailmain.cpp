/*
 * Builds and runs the main panel window. The constructor makes every child control, wires each
 * control's callbacks to the panel's handler of the matching name, works out the folders and reads
 * the mixer's ranges. The start then goes in a fixed order: FormCreate (called by the starter),
 * FormShow (the first real show), and later FormClose (the first accepted close) and FormDestroy
 * (the destructor). The handlers share the state structs shell, transport, layoutState, snapshot
 * and message. Closing is a handshake: closeEvent accepts only after a handler sets
 * shell.CloseAccepted. Files handed over by a second start arrive as copy-data records.
 */
#include "app/vmailmain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QRadioButton>
#include <QGuiApplication>
#include <QShowEvent>
#include <QWindow>

#include "app/TImage.h"
#include "app/splash.h"
#include "audio/arecoder/TAudeoRecorder.h"
#include "audio/dbm/Tdbmeter.h"
#include "audio/mixer/TMixer.h"
#include "capture/capvideo/TCapVideo.h"
#include "controls/TBmpAnimator.h"
#include "controls/Hint.h"
#include "controls/TControlShaper.h"
#include "controls/TDropDownList.h"
#include "controls/TNestedSaveDialog.h"
#include "controls/TSlider.h"
#include "controls/TTransparentButton.h"
#include "capture/DeviceChoice.h"
#include "outside/Companions.h"
#include "outside/MailPrograms.h"
#include "outside/WaveLibrary.h"
#include "platform/Clock.h"
#include "platform/CursorResource.h"
#include "platform/Files.h"
#include "platform/ProgramFolder.h"
#include "platform/ScreenCursors.h"
#include "platform/StringTable.h"
#include "platform/UserInteraction.h"
#include "player/media/TMediaPlayer.h"
#include "player/vmPlayer.h"
#include "resources/PanelTemplates.h"
#include "snapshot/SuiteSettings.h"
#include "snapshot/snapdlg.h"

namespace app {

// Setup for a real run, using the system clock and the process environment. The program file is
// the folder plus "Skyvane" with nothing put between them, so the folder must already end in a
// separator.
PanelSetup::PanelSetup(const QString& programFolder)
    : programFile(programFolder + QStringLiteral("Skyvane")),
      clock(&platform::systemClock()),
      environment(QProcessEnvironment::systemEnvironment()) {}

// Setup with an injected clock and environment. Only the clock's address is kept, so the clock
// must outlive every use of the setup.
PanelSetup::PanelSetup(const QString& file, platform::Clock& c, QProcessEnvironment e)
    : programFile(file), clock(&c), environment(std::move(e)) {}

namespace {

// Names a newly made control and returns it, so making, naming and storing a control fit in one
// expression.
template <typename T>
T* Named(T* control, const char* name) {
  control->setObjectName(QString::fromLatin1(name));
  return control;
}

void BindCursor(QWidget* widget, int index) {
  platform::ScreenCursors::instance().bind(widget, index);
}

// The key code of a key press as the keyboard handler knows it: letters and digits by their
// upper-case character, the keypad's "+" and digits by their keypad codes.
int VirtualKeyOf(const QKeyEvent& event) {
  const int key = event.key();
  // The keypad test comes first because a keypad digit also lies in Key_0..Key_9 and would
  // otherwise come back as the plain digit. For example, keypad 3 gives 0x60 + 3 = 0x63.
  if (event.modifiers() & Qt::KeypadModifier) {
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return 0x60 + (key - Qt::Key_0);
    if (key == Qt::Key_Plus) return 0x6B;
  }
  // Qt's codes for A-Z and 0-9 equal their upper-case ASCII characters, so the key value is
  // returned as it is. Every other key gives 0, which FormKeyDown matches with nothing.
  if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) return key;
  return 0;
}

void MakeBlack(QWidget* widget) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, Qt::black);
  widget->setPalette(palette);
  // Without autofill the black Window colour in the palette would not be painted.
  widget->setAutoFillBackground(true);
}

}  // namespace

// Builds the panel without showing it. FormCreate and the first show finish the start.
TSKYVANE::TSKYVANE(const PanelSetup& setup, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      handOver(*setup.clock, [this](const QString& file) { OpenHandedOver(file); }),
      clock_(*setup.clock) {
  // 1. The form from its design.
  resources::RegisterPanelTemplates();  // for the dialogs the panel makes
  setObjectName(QString::fromLatin1(kPanelClassName));
  setWindowTitle(QString::fromLatin1(kPanelTitle));
  setFocusPolicy(Qt::StrongFocus);
  QPalette gray = palette();
  gray.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
  setPalette(gray);
  setAutoFillBackground(true);
  // This design size holds until FormShow resizes the window to the active shaper's mask.
  resize(kDesignWidth, kDesignHeight);
  // Must come before WireEvents, which assigns handlers onto the controls made here.
  CreateComponents();
  WireEvents();
  // Copy-data records, from a second start or from the mail exchange, go to WMCopyData, whose
  // return value becomes the reply.
  window_.onCopyData([this](const platform::CopyData& data) { return WMCopyData(data); });
  window_.map().on(platform::WM_SYSCOMMAND, [this](platform::Message& m) { WMSysCommand(m); });

  shell.ProgramFile = setup.programFile;
  // The program, data and state folders and the settings file all come from the program's location
  // and the environment. Later paths, such as the skin folder and the working files, are built
  // from them.
  const platform::ProgramFolders folders =
      platform::FoldersOfProgram(setup.programFile, setup.environment);
  shell.ProgramFolder = folders.program;
  shell.DataFolder = folders.data;
  shell.StateFolder = folders.state;
  shell.SettingsFile = folders.settingsFile;
  shell.Installed = folders.installed;

  // 2. A video data file left by an earlier run (in the working folder only, never wherever
  // the program happened to be started from).
  platform::DeleteMatchingFiles(shell.StateFolder + QStringLiteral("ovAviFile.dat"));

  // 3. The mixer and the ranges it gives the volume sliders and the level meter.
  Mixer1->setFixedHeight(0);
  // When the mixer opens, the volume sliders take its fader ranges. Otherwise both sliders are
  // disabled and the meter keeps the maxima set in CreateComponents.
  if (Mixer1->Open()) {
    Slider_Mic->setMaximum(static_cast<int>(Mixer1->FaderRange_MIC()));
    Slider_Speaker->setMaximum(static_cast<int>(Mixer1->FaderRange_SPEAKER()));
    int r = static_cast<int>(Mixer1->MeterRange_WAVE_OUT());
    // A meter range of zero or less falls back to 300.
    if (r <= 0) r = 300;
    // The three maxima all end up equal to a third of the range: a range of 300 gives 100 for
    // yellow, red and green; a range of 900 gives 300 each.
    dbmeter1->SetYellowMax(r / 3);
    dbmeter1->SetRedMax(dbmeter1->YellowMax());
    dbmeter1->SetGreenMax(dbmeter1->RedMax());
    dbmeter1->SetPosition(0);
  } else {
    Slider_Mic->setEnabled(false);
    Slider_Speaker->setEnabled(false);
  }

  // 4. Black drawing surfaces; the player and the sound picture wait hidden.
  MakeBlack(myPlayer);
  MakeBlack(CapVideo1);
  MakeBlack(Panel_Record);
  // The player and the sound picture stay hidden until something shows them.
  myPlayer->hide();
  ImageAudio->hide();

  // 5. Folders and window shapes.
  shell.SkinFolder = shell.ProgramFolder + QStringLiteral("Bmp/");
  CreateShapers();
  LoadProgramPictures();

  // 6. Starting values (the state structs hold them) and the file labels.
  Label_FileName->clear();
  // The C locale makes the text read "0.0 KB" with a point, whatever the user's locale.
  Label_FileSize->setText(QLocale::c().toString(0.0, 'f', 1) + QStringLiteral(" KB"));
  Label_FileSize->hide();
  ToAviPanel->hide();

  // 7. The capture component accepts VGA pictures.
  CapVideo1->AllowVGA = true;

  ArrangeUnskinned();
}

// FormDestroy guards itself with formDestroyed_, so its body runs at most once, here or earlier.
TSKYVANE::~TSKYVANE() {
  FormDestroy(this);
  // Text states and components go with the members and children.
}

// Makes every child control with its design values. Each widget has the panel as its Qt parent and
// goes with it.
void TSKYVANE::CreateComponents() {
  dbmeter1 = Named(new audio::Tdbmeter(this), "dbmeter1");
  dbmeter1->resize(15, 140);
  dbmeter1->SetBevelStyle(audio::bvLowered);
  dbmeter1->SetBevelWidth(1);
  dbmeter1->SetGreens(19);
  // The starting maxima 10923 + 10922 + 10922 add up to 32767. The constructor replaces them when
  // the mixer opens.
  dbmeter1->SetGreenMax(10923);
  dbmeter1->SetYellows(12);
  dbmeter1->SetYellowMax(10922);
  dbmeter1->SetReds(12);
  dbmeter1->SetRedMax(10922);
  dbmeter1->SetShowJustOne(false);
  dbmeter1->SetSepWidth(1);
  dbmeter1->SetStyle(audio::dsVertical);
  dbmeter1->SetDirection(audio::ddLeftUp);
  dbmeter1->SetPosition(0);

  Mixer1 = Named(new audio::TMixer(this, outside::olvMixerLibrary(), clock_), "Mixer1");
  Mixer1->SetMonitorInterval(100);

  // The timer starts disabled; Timer1Timer runs only after something enables it.
  Timer1 = clock_.createTimer();
  Timer1->setInterval(10);
  Timer1->setEnabled(false);

  CapVideo1 = Named(new capture::TCapVideo(this), "CapVideo1");

  // Makes a slider with its range and starting value. TrackBar1 is made with this helper too.
  auto slider = [this](const char* name, int minimum, int maximum, int value) {
    auto* s = Named(new controls::TSlider(this), name);
    s->setMinimum(minimum);
    s->setMaximum(maximum);
    s->setValue(value);
    return s;
  };
  Slider_Mic = slider("Slider_Mic", 0, 31, 0);
  Slider_Speaker = slider("Slider_Speaker", 0, 31, 0);
  // Frame rate runs from 1 to 30 and starts at 15; quality runs from 1 to 100 and starts at 60.
  Slider_FrameRate = slider("Slider_FrameRate", 1, 30, 15);
  Slider_Quality = slider("Slider_Quality", 1, 100, 60);

  auto image = [this](const char* name) { return Named(new TImage(this), name); };
  Image_Main176 = image("Image_Main176");
  Image_FrameRate = image("Image_FrameRate");
  Image_Compression_1 = image("Image_Compression_1");
  Image_FrameRateNum = image("Image_FrameRateNum");
  Image_Compression_2 = image("Image_Compression_2");
  Image_MainSetup176 = image("Image_MainSetup176");

  auto label = [this](const char* name) { return Named(new QLabel(this), name); };
  Label_FrameRate = label("Label_FrameRate");
  Label_Overlay = label("Label_Overlay");
  Label_Overlay->setStyleSheet(QStringLiteral("color: red;"));
  Label_Overlay->hide();
  Label_FileSize = label("Label_FileSize");
  Label_FileName = label("Label_FileName");
  Label_CaptureFrameRate = label("Label_CaptureFrameRate");
  Label_CaptureFrameRate->hide();
  Panel_Record = Named(new QFrame(this), "Panel_Record");
  Label_Time = label("Label_Time");
  Label_Time->setText(QStringLiteral("00:00:00"));
  Label_Time->setStyleSheet(QStringLiteral("color: #00ff00; background: black;"));
  Label_Time->setAlignment(Qt::AlignCenter);

  AudeoRecorder1 = new audio::TAudeoRecorder(this);
  AudeoRecorder1->setObjectName(QStringLiteral("AudeoRecorder1"));

  auto button = [this](const char* name) {
    return Named(new controls::TTransparentButton(this), name);
  };
  TransparentButton_CardMaker = button("TransparentButton_CardMaker");
  TransparentButton_Record = button("TransparentButton_Record");
  TransparentButton_Stop = button("TransparentButton_Stop");
  TransparentButton_Pause = button("TransparentButton_Pause");
  TransparentButton_Save = button("TransparentButton_Save");
  TransparentButton_Audio = button("TransparentButton_Audio");
  TransparentButton_Video = button("TransparentButton_Video");
  TransparentButton_Setup = button("TransparentButton_Setup");
  TransparentButton_Open = button("TransparentButton_Open");
  TransparentButton_Min = button("TransparentButton_Min");
  TransparentButton_Close = button("TransparentButton_Close");
  TransparentButton_Help = button("TransparentButton_Help");
  TransparentButton_Play = button("TransparentButton_Play");
  TransparentButton_PinTitle = button("TransparentButton_PinTitle");
  TransparentButton_PinTitle->setNumGlyphs(2);
  TransparentButton_VidoeFormat = button("TransparentButton_VidoeFormat");
  TransparentButton_VideoSource = button("TransparentButton_VideoSource");
  TransparentButton_Olvenna = button("TransparentButton_Olvenna");
  // These two buttons start disabled. FormCreate shows Snap_d in place of Snap when stills are
  // off.
  TransparentButton_Olvenna->setEnabled(false);
  TransparentButton_Video_d = button("TransparentButton_Video_d");
  TransparentButton_SendMail = button("TransparentButton_SendMail");
  TransparentButton_Snap = button("TransparentButton_Snap");
  TransparentButton_Snap_d = button("TransparentButton_Snap_d");
  TransparentButton_Snap_d->setEnabled(false);
  TransparentButton_Album = button("TransparentButton_Album");
  TransparentButton_Audio_d = button("TransparentButton_Audio_d");
  ImageAudio = image("ImageAudio");
  ToAviPanel = button("ToAviPanel");
  NestedSaveDialog_SaveFile =
      Named(new controls::TNestedSaveDialog(this), "NestedSaveDialog_SaveFile");
  TransparentButtonDisplay = button("TransparentButtonDisplay");
  auto* sourceList = Named(new controls::TDropDownList(this), "ComboBoxSource");
  // The drop-down handler is set through the concrete type before the list is stored as
  // ComboBoxSource. WireEvents connects its activated signal through the QComboBox pointer.
  sourceList->OnDropDown = [this](QObject* s) { ComboBoxSourceDropDown(s); };
  ComboBoxSource = sourceList;
  TinyBmp = button("TinyBmp");
  SoundAnimator = Named(new controls::TBmpAnimator(this, clock_), "SoundAnimator");
  RecordExe = Named(new QRadioButton(this), "RecordExe");
  RecordAvi = Named(new QRadioButton(this), "RecordAvi");
  TrackBar1 = slider("TrackBar1", 0, 100, 0);
  myPlayer = Named(new player::VMPlayer(this, clock_), "myPlayer");
  MediaPlayer1 = new player::TMediaPlayer(this, clock_);
  MediaPlayer1->setObjectName(QStringLiteral("MediaPlayer1"));
  CtrlShape = new controls::TControlShaper(this);
  CtrlShape->setObjectName(QStringLiteral("CtrlShape"));
  PopupMenu1 = Named(new QMenu(this), "PopupMenu1");
}

// Must run after CreateComponents and before any control can fire, since every callback assigned
// here calls back into the panel.
void TSKYVANE::WireEvents() {
  using Button = controls::TTransparentButton;
  // Stores a member-function pointer, so one lambda shape serves every button. The sender passes
  // straight through.
  auto click = [this](Button* b, void (TSKYVANE::*handler)(QObject*)) {
    b->OnClick = [this, handler](QObject* sender) { (this->*handler)(sender); };
  };
  click(TransparentButton_CardMaker, &TSKYVANE::TransparentButton_CardMakerClick);
  click(TransparentButton_Record, &TSKYVANE::TransparentButton_RecordClick);
  click(TransparentButton_Stop, &TSKYVANE::TransparentButton_StopClick);
  click(TransparentButton_Pause, &TSKYVANE::TransparentButton_PauseClick);
  click(TransparentButton_Save, &TSKYVANE::TransparentButton_SaveClick);
  click(TransparentButton_Audio, &TSKYVANE::TransparentButton_AudioClick);
  click(TransparentButton_Video, &TSKYVANE::TransparentButton_VideoClick);
  click(TransparentButton_Setup, &TSKYVANE::TransparentButton_SetupClick);
  click(TransparentButton_Open, &TSKYVANE::TransparentButton_OpenClick);
  click(TransparentButton_Min, &TSKYVANE::TransparentButton_MinClick);
  click(TransparentButton_Close, &TSKYVANE::TransparentButton_CloseClick);
  click(TransparentButton_Help, &TSKYVANE::TransparentButton_HelpClick);
  click(TransparentButton_Play, &TSKYVANE::TransparentButton_PlayClick);
  click(TransparentButton_PinTitle, &TSKYVANE::TransparentButton_PinTitleClick);
  TransparentButton_PinTitle->OnMouseEnter = [this](QObject* s) {
    TransparentButton_PinTitleMouseEnter(s);
  };
  click(TransparentButton_VidoeFormat, &TSKYVANE::TransparentButton_VidoeFormatClick);
  click(TransparentButton_VideoSource, &TSKYVANE::TransparentButton_VideoSourceClick);
  click(TransparentButton_SendMail, &TSKYVANE::TransparentButton_SendMailClick);
  click(TransparentButton_Snap, &TSKYVANE::TransparentButton_SnapClick);
  click(TransparentButton_Video_d, &TSKYVANE::TransparentButton_Video_dClick);
  click(TransparentButton_Audio_d, &TSKYVANE::TransparentButton_Audio_dClick);
  click(TransparentButton_Album, &TSKYVANE::TransparentButton_AlbumClick);
  click(ToAviPanel, &TSKYVANE::ToAviPanelClick);
  click(TransparentButtonDisplay, &TSKYVANE::TransparentButtonDisplayClick);

  Slider_Mic->OnValueChange = [this](QObject* s) { Slider_MicValueChange(s); };
  Slider_Speaker->OnValueChange = [this](QObject* s) { Slider_SpeakerValueChange(s); };
  Slider_FrameRate->OnValueChange = [this](QObject* s) { Slider_FrameRateValueChange(s); };
  Slider_Quality->OnValueChange = [this](QObject* s) { Slider_QualityValueChange(s); };
  TrackBar1->OnValueChange = [this](QObject* s) { TrackBar1ValueChange(s); };
  // The track bar's press and release handlers use only the sender; the button, modifiers and
  // position are dropped.
  TrackBar1->OnMouseDown = [this](QObject* s, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
    TrackBar1MouseDown(s);
  };
  TrackBar1->OnMouseUp = [this](QObject* s, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
    TrackBar1MouseUp(s);
  };

  Mixer1->OnMicVolumeChanged = [this](QObject* s, long v) { Mixer1MicVolumeChanged(s, v); };
  Mixer1->OnSpeakerVolumeChanged = [this](QObject* s, long v) { Mixer1SpeakerVolumeChanged(s, v); };
  Mixer1->OnWaveInVolumeChanged = [this](QObject* s, long v) { Mixer1WaveInVolumeChanged(s, v); };
  Mixer1->OnWaveOutVolumeChanged = [this](QObject* s, long v) { Mixer1WaveOutVolumeChanged(s, v); };

  // The timer callback has no sender of its own, so the panel passes itself.
  Timer1->onTimer = [this] { Timer1Timer(this); };
  AudeoRecorder1->OnCurrentSize = [this](QObject* s, uint32_t size) {
    AudeoRecorder1CurrentSize(s, size);
  };
  AudeoRecorder1->OnError = [this](QObject* s) { AudeoRecorder1Error(s); };
  MediaPlayer1->OnNotify = [this](QObject* s) { MediaPlayer1Notify(s); };
  MediaPlayer1->RunLongStep = [this](const player::TMediaPlayer::LongStep& step) {
    RunLongStep(step);
  };

  CapVideo1->OnCompressBegin = [this](QObject* s, uintptr_t n, uintptr_t p) {
    CapVideo1CompressBegin(s, n, p);
  };
  CapVideo1->OnCompress = [this](QObject* s, uintptr_t n, uintptr_t p) {
    CapVideo1Compress(s, n, p);
  };
  CapVideo1->OnCompressEnd = [this](QObject* s) { CapVideo1CompressEnd(s); };
  CapVideo1->OnVideoFormatChanged = [this](QObject* s) { CapVideo1VideoFormatChanged(s); };
  CapVideo1->OnVideoFormatError = [this](QObject* s) { CapVideo1VideoFormatError(s); };
  CapVideo1->OnFormatNotChange = [this](QObject* s) { CapVideo1FormatNotChange(s); };
  CapVideo1->OnRecordFail = [this](QObject* s) { CapVideo1RecordFail(s); };
  CapVideo1->OnDeviceFault = [this](QObject* s) { CapVideo1DeviceFault(s); };
  CapVideo1->OnSnapshot = [this](QObject* s) { CapVideo1Snapshot(s); };

  myPlayer->OnPlayEnd = [this](QObject* s) { myPlayerPlayEnd(s); };
  myPlayer->OnUpdatePos = [this](QObject* s) { myPlayerUpdatePos(s); };

  RecordExe->setCheckable(true);
  // The panel is the context object of these connections, so Qt removes them when the panel is
  // destroyed.
  connect(RecordExe, &QRadioButton::clicked, this, [this] { RecordExeClick(RecordExe); });
  connect(RecordAvi, &QRadioButton::clicked, this, [this] { RecordAviClick(RecordAvi); });
  connect(ComboBoxSource, &QComboBox::activated, this,
          [this] { ComboBoxSourceChange(ComboBoxSource); });

  // Both skin pictures move the window.
  for (TImage* picture : {Image_Main176, Image_MainSetup176}) {
    // Both skin pictures share the drag handlers, so whichever page is showing drags the window.
    picture->OnMouseDown = [this](QObject* s, Qt::MouseButton b, Qt::KeyboardModifiers m, int x,
                                  int y) { Image_Main176MouseDown(s, b, m, x, y); };
    picture->OnMouseMove = [this](QObject* s, Qt::KeyboardModifiers m, int x, int y) {
      Image_Main176MouseMove(s, m, x, y);
    };
    picture->OnMouseUp = [this](QObject* s, Qt::MouseButton b, Qt::KeyboardModifiers m, int x,
                                int y) { Image_Main176MouseUp(s, b, m, x, y); };
  }

  // A right click anywhere on the panel, on its controls too, is the popup hook.
  setContextMenuPolicy(Qt::CustomContextMenu);
  // Right clicks on the panel's own background.
  connect(this, &QWidget::customContextMenuRequested, this,
          [this] { PopupMenu1Popup(PopupMenu1); });
  // Covers only the children that exist when this runs, which are the ones CreateComponents made.
  // The popup menu is skipped so that a right click inside it does not reach the hook.
  for (QWidget* child : findChildren<QWidget*>()) {
    if (child == PopupMenu1) continue;
    child->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(child, &QWidget::customContextMenuRequested, this,
            [this] { PopupMenu1Popup(PopupMenu1); });
  }
}

void TSKYVANE::SetHint(QWidget* control, const QString& hint) { controls::SetHint(control, hint); }

void TSKYVANE::SetHints() {
  using platform::LoadStr;
  // Each pair is a control and the string-table id of its hint. Several controls share an id, such
  // as 25 for the frame-rate pictures and label, and 14 for both video buttons.
  const std::pair<QWidget*, int> fromTable[] = {
      {dbmeter1, 11},
      {CapVideo1, 4},
      {Slider_Mic, 18},
      {Slider_Speaker, 19},
      {Image_Main176, 5},
      {Image_FrameRate, 25},
      {Image_Compression_1, 23},
      {Image_FrameRateNum, 25},
      {Image_Compression_2, 24},
      {Image_MainSetup176, 5},
      {Label_FrameRate, 25},
      {Label_Time, 12},
      {TransparentButton_CardMaker, 96},
      {TransparentButton_Record, 7},
      {TransparentButton_Stop, 8},
      {TransparentButton_Pause, 9},
      {TransparentButton_Save, 16},
      {TransparentButton_Audio, 13},
      {TransparentButton_Video, 14},
      {TransparentButton_Setup, 20},
      {TransparentButton_Open, 15},
      {TransparentButton_Min, 1},
      {TransparentButton_Close, 2},
      {TransparentButton_Help, 3},
      {TransparentButton_Play, 10},
      {TransparentButton_VidoeFormat, 29},
      {TransparentButton_VideoSource, 28},
      {TransparentButton_Video_d, 14},
      {TransparentButton_SendMail, 26},
      {TransparentButton_Snap, 17},
      {TransparentButton_Snap_d, 17},
      {TransparentButton_Album, 27},
      {TransparentButton_Audio_d, 13},
      {TransparentButtonDisplay, 81},
      {myPlayer, 6},
  };
  for (const auto& [control, id] : fromTable) SetHint(control, LoadStr(id));
  // The frame-rate hint is the slider's current value, for example "15". The quality hint is the
  // stored CompressionQuality with a percent sign, so 60 gives "60%".
  SetHint(Slider_FrameRate, QString::number(Slider_FrameRate->Value()));
  SetHint(Slider_Quality, QString::number(transport.CompressionQuality) + u'%');
  SetHint(ToAviPanel, QStringLiteral("AVIPanel"));
}

// The panel takes ownership of the splash, which lives until FormShow step 12 resets it.
void TSKYVANE::setSplash(std::unique_ptr<TSplashForm> splash) { splash_ = std::move(splash); }

// The parent for message boxes: the splash while it exists, which covers every box raised before
// the first show ends; the panel after that.
QWidget* TSKYVANE::BoxOwner() {
  if (splash_) return splash_.get();
  return this;
}

capture::DeviceList TSKYVANE::InstalledDevices() const { return capture::ListCaptureDevices(); }

// Called once by the starter, after construction and before the first show.
void TSKYVANE::FormCreate(QObject*) {
  // 1. Settings (the start of the settings' own steps writes the program folder).
  LoadSettings();

  // 2. Companion programs present beside the panel.
  TransparentButton_CardMaker->setVisible(
      outside::CompanionPresent(shell.ProgramFolder, QString::fromLatin1(outside::kTalwenProgram)));
  TransparentButton_Album->hide();
  TransparentButton_SendMail->setVisible(
      outside::CompanionPresent(shell.ProgramFolder, QString::fromLatin1(outside::kMailProgram)));

  // 3. Whether stills are offered.
  snapshot.SnapshotEnabled = snapshot::ReadSnapshotEnabled();
  TransparentButton_Snap->setVisible(snapshot.SnapshotEnabled);
  TransparentButton_Snap_d->setVisible(!snapshot.SnapshotEnabled);
  // The snapshot dialog's help request opens the panel's own help.
  Form_Snapdlg = new snapshot::TForm_Snapdlg(this, [this] { TransparentButton_HelpClick(this); });

  // 4. The capture devices.
  shell.SelectedDevice = -1;
  ShowDeviceList(InstalledDevices());

  // 5. Hints.
  SetHints();

  // 6. Fonts.
  const QString face = platform::LoadStr(50).left(31);
  for (QWidget* w : std::initializer_list<QWidget*>{Label_Time, RecordAvi, RecordExe,
                                                    Label_FileName, Label_Overlay}) {
    QFont font = w->font();
    font.setFamily(face);
    w->setFont(font);
  }

  // 7. Captions.
  const QString exe = platform::LoadStr(88);
  // When the table has no text for a caption, a built-in English caption is used.
  RecordExe->setText(exe.isEmpty() ? QStringLiteral("Record Exe") : exe);
  const QString avi = platform::LoadStr(89);
  RecordAvi->setText(avi.isEmpty() ? QStringLiteral("Record Avi") : avi);
  Label_Overlay->setText(platform::LoadStr(49));

  // 8.
  TransparentButton_Save->setEnabled(false);
  SetHint(TransparentButton_PinTitle, QString());

  // 9. The panel's cursors; the sliders show the dragging hand.
  platform::ScreenCursors& cursors = platform::ScreenCursors::instance();
  cursors.set(platform::kCursorHand,
              platform::LoadCursorResource(shell.ProgramFolder, QStringLiteral("MYHAND")));
  cursors.set(platform::kCursorDrag,
              platform::LoadCursorResource(shell.ProgramFolder, QStringLiteral("MYDRAG")));
  for (QWidget* w : std::initializer_list<QWidget*>{Slider_Mic, Slider_Speaker, Slider_FrameRate,
                                                    Slider_Quality, TrackBar1})
    BindCursor(w, platform::kCursorDrag);

  // 10.
  SetBusyCursor(true);
  TinyBmp->hide();
}

// formShown_ makes FormShow run only on the first show.
void TSKYVANE::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The window system repeats show events (a restore after minimizing); the panel's first
  // showing runs once.
  if (!formShown_) {
    formShown_ = true;
    FormShow(this);
  }
}

// Runs once, on the first show. The order matters: the devices first, then the handlers that start
// live video and sound, then the choices that depend on what they found.
void TSKYVANE::FormShow(QObject*) {
  // 1.-2. The capture devices, and a choice when several are installed and none is chosen.
  const capture::DeviceList installed = InstalledDevices();
  ChooseDevice(installed);

  // 3. Sound devices.
  if (waveio::waveInGetNumDevs() == 0 || waveio::waveOutGetNumDevs() == 0) {
    TransparentButton_Audio->setEnabled(false);
    TransparentButton_Audio->setDown(false);
    Slider_Mic->setEnabled(false);
    Slider_Speaker->setEnabled(false);
  }

  // 4. Live video and sound on. These handlers take the busy cursor off when they have run.
  TransparentButton_VideoClick(this);
  TransparentButton_AudioClick(this);
  // Called after both handlers, so the cursor is cleared even when a handler did not clear it
  // itself.
  SetBusyCursor(false);

  // 5. The device in use (the list as live video found it; none installed: disabled).
  SelectOpenDevice();
  UpdateDeviceListEnabled();

  // 6.
  LoadSkinGlyphs();
  Label_FileName->clear();

  // 7. The page.
  Image_Main176->setVisible(!layoutState.OptionsShown);
  Image_MainSetup176->setVisible(layoutState.OptionsShown);
  SoundAnimator->hide();

  // 8. The window takes the size of its shape; until a skin gives one it keeps its design size.
  if (layoutState.ActiveShaper && layoutState.ActiveShaper->MaskWidth() > 0 &&
      layoutState.ActiveShaper->MaskHeight() > 0)
    resize(layoutState.ActiveShaper->MaskWidth(), layoutState.ActiveShaper->MaskHeight());
  SizeControlsFromGlyphs();

  // 9. The recording kind.
  RecordExe->setChecked(transport.RecordAsExe);
  RecordAvi->setChecked(!transport.RecordAsExe);
  // Recording as AVI disables the quality slider together with its twin.
  if (!transport.RecordAsExe) SetEnabledWithTwin(Slider_Quality, false);

  // 10.
  ApplyLayout();
  MakeBlack(this);

  // 11. The header area of the player stub.
  LocateHeader(shell.ProgramFolder + QStringLiteral("_VExtract.exe"));

  // 12. The splash has done its work.
  if (splash_) {
    splash_->hide();
    splash_.reset();
  }

  // 13.
  Label_FileName->setText(QFileInfo(shell.CommandLineFile).fileName());
}

void TSKYVANE::closeEvent(QCloseEvent* event) {
  // The window manager's close request and Alt+F4 arrive here too; only the panel's own close
  // (its button, the controller's, or the end of the session) closes it.
  if (!shell.CloseAccepted) {
    event->ignore();
    return;
  }
  event->accept();
  // formClosed_ makes FormClose and the exit run once, even if a second accepted close arrives.
  if (!formClosed_) {
    formClosed_ = true;
    FormClose(this);
    // The program ends with its main window, whatever else (the controller, a dialog) is open.
    QCoreApplication::exit(0);
  }
}

// Saves the settings, closes the mixer, then deletes the working files, in that order.
void TSKYVANE::FormClose(QObject*) {
  SaveSettings();
  Mixer1->Close();
  DeleteWorkingFiles();
}

void TSKYVANE::FormDestroy(QObject*) {
  if (formDestroyed_) return;
  formDestroyed_ = true;
  // The capture device is shut down only when live video is on.
  if (transport.VideoOn) CapVideo1->ShutDown();
  layoutState.SmallShaper.reset();
  layoutState.BigShaper.reset();
  // ActiveShaper points at one of the two shapers, so it is cleared together with them.
  layoutState.ActiveShaper = nullptr;
  message.MessageStream.reset();
}

// Sets CloseAccepted itself, so closeEvent accepts without the save question. ClosingOnSignal
// records the kind of close for any handler that reads it.
void TSKYVANE::CloseWithoutQuestions() {
  shell.ClosingOnSignal = true;
  shell.CloseAccepted = true;
  close();
}

void TSKYVANE::TransparentButton_CloseClick(QObject*) {
  // The question comes only when the panel holds a recording that was neither opened from a file
  // nor saved.
  if (!transport.OpenedFromFile && !transport.RecordingSaved) {
    const int answer = platform::userInteraction().messageBox(
        this, platform::LoadStr(65), platform::LoadStr(platform::IDS_CAPTION),
        platform::MB_YESNOCANCEL | platform::MB_ICONWARNING);
    if (answer == platform::IDYES) {
      TransparentButton_SaveClick(this);
      // Only a save that really saved lets the panel close; otherwise the recording and its
      // working files stay.
      if (message.SaveCancelled || !transport.RecordingSaved) {
        shell.CloseAccepted = false;
        return;
      }
    } else if (answer != platform::IDNO) {
      shell.CloseAccepted = false;
      return;
    }
  }
  shell.CloseAccepted = true;
  close();
}

void TSKYVANE::TransparentButton_MinClick(QObject*) { showMinimized(); }

// Turning the cursor off puts the hand cursor back on both skin pictures and removes the panel's
// own cursor.
void TSKYVANE::SetBusyCursor(bool on) {
  if (on) {
    setCursor(Qt::WaitCursor);
    // Off the cursor table meanwhile, so a cursor loaded now does not replace the hourglass.
    for (QWidget* picture :
         {static_cast<QWidget*>(Image_Main176), static_cast<QWidget*>(Image_MainSetup176)}) {
      platform::ScreenCursors::instance().unbind(picture);
      picture->setCursor(Qt::WaitCursor);
    }
  } else {
    BindCursor(Image_Main176, platform::kCursorHand);
    BindCursor(Image_MainSetup176, platform::kCursorHand);
    unsetCursor();
  }
}

void TSKYVANE::keyPressEvent(QKeyEvent* event) {
  // The key is translated, then passed on, so Qt's default handling still runs.
  FormKeyDown(this, VirtualKeyOf(*event), event->modifiers());
  QWidget::keyPressEvent(event);
}

void TSKYVANE::FormKeyDown(QObject*, int Key, Qt::KeyboardModifiers Shift) {
  const Qt::KeyboardModifiers all = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;
  // Acts only while Ctrl, Alt and Shift are all held; any extra modifier held as well is ignored.
  if ((Shift & all) != all) return;
  // By VirtualKeyOf's codes, 0x4B is K and 0x6B is the keypad plus; either one toggles the
  // overlay.
  if (Key == 0x4B || Key == 0x6B) {
    platform::userInteraction().beep();
    shell.OverlayOn = !shell.OverlayOn;
    const bool inForce = CapVideo1->SetOverlay(shell.OverlayOn);
    Label_Overlay->setVisible(shell.OverlayOn ? inForce : !inForce);
  }
  // 0x46 is F and 0x66 is keypad 6 (0x60 + 6); either one toggles the capture frame-rate label.
  if (Key == 0x46 || Key == 0x66) {
    platform::userInteraction().beep();
    Label_CaptureFrameRate->setVisible(!Label_CaptureFrameRate->isVisible());
  }
}

void TSKYVANE::PopupMenu1Popup(QObject*) {
  // The controller appears only when VdoSize is 2 and the controller exists; otherwise a right
  // click does nothing.
  if (shell.VdoSize == 2 && Controler) Controler->show();
}

void TSKYVANE::Image_Main176MouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int X,
                                      int Y) {
  // No drag starts while recording. The start point is kept in the picture's own coordinates.
  if (transport.Recording) return;
  shell.Dragging = true;
  shell.DragStartX = X;
  shell.DragStartY = Y;
  // Where the display server places windows itself, it moves this one too.
  if (QGuiApplication::platformName() == QStringLiteral("wayland") && windowHandle())
    windowHandle()->startSystemMove();
}

void TSKYVANE::Image_Main176MouseMove(QObject*, Qt::KeyboardModifiers, int X, int Y) {
  if (transport.Recording || !shell.Dragging) return;
  // The picture moves with the window, so the pointer's offset from the start point is the
  // distance still to move. For example, a start at (10,10) and a pointer at (15,12) move the
  // window by (5,2), after which the pointer is at (10,10) again.
  move(x() + X - shell.DragStartX, y() + Y - shell.DragStartY);
}

void TSKYVANE::Image_Main176MouseUp(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
  if (transport.Recording || !shell.Dragging) return;
  // Ends the drag, so later moves no longer move the window.
  shell.Dragging = false;
}

void TSKYVANE::Mixer1MicVolumeChanged(QObject*, long Value) {
  // The mixer's volume changes are copied onto the sliders.
  Slider_Mic->setValue(static_cast<int>(Value));
}

void TSKYVANE::Mixer1SpeakerVolumeChanged(QObject*, long Value) {
  Slider_Speaker->setValue(static_cast<int>(Value));
}

void TSKYVANE::Slider_MicValueChange(QObject*) {
  // The slider's value goes to the mixer, and the same value is passed to SetTwinValue.
  Mixer1->SetMicVolume(static_cast<unsigned long>(Slider_Mic->Value()));
  SetTwinValue("SliderMic", Slider_Mic->Value());
}

void TSKYVANE::Slider_SpeakerValueChange(QObject*) {
  Mixer1->SetSpeakerVolume(static_cast<unsigned long>(Slider_Speaker->Value()));
  SetTwinValue("SliderSpeaker", Slider_Speaker->Value());
}

void TSKYVANE::OpenCommandLineFile(const QString& file) {
  // Sets the file and clears UseOpenDialog before calling the open handler, so the handler sees
  // both.
  shell.UseOpenDialog = false;
  shell.CommandLineFile = file;
  TransparentButton_OpenClick(this);
}

intptr_t TSKYVANE::WMCopyData(const platform::CopyData& data) {
  // Two mail-exchange codes are answered by MapiReply; every other record is taken as a file
  // hand-over.
  if (data.dwData == mailprotocols::kMapiSendDone ||
      data.dwData == mailprotocols::kMapiDocumentDone)
    return MapiReply(data);
  // A file hand-over: the name runs up to the first zero byte (or the end of the record).
  const auto& bytes = data.bytes;
  qsizetype length = 0;
  while (length < static_cast<qsizetype>(bytes.size()) && bytes[length] != 0) ++length;
  const QString name = QString::fromLocal8Bit(reinterpret_cast<const char*>(bytes.data()), length);
  // Returns 0, meaning refused, while recording or playing, or when the name is empty.
  if (transport.Recording || transport.Playing || name.isEmpty()) return 0;
  // handOver was built with the clock and OpenHandedOver as its callback. Returning 1 tells the
  // sender the name was taken.
  handOver.Hand(name);
  return 1;
}

void TSKYVANE::OpenHandedOver(const QString& file) {
  // A file that waited finds the panel as it is now.
  if (transport.Recording || transport.Playing) return;
  OpenCommandLineFile(file);
  // The beep marks that a handed-over file was opened.
  platform::userInteraction().beep();
}

void TSKYVANE::WMSysCommand(platform::Message& message) {
  // The low four bits of a system command's wParam are masked off before the comparison. A close
  // command returns with its result untouched; every other command gets a result of 0.
  if ((message.wParam & 0xFFF0) == platform::SC_CLOSE) return;
  message.result = 0;
}

}  // namespace app
