/*
 * Runs a frameless, always-on-top controller window over the TSKYVANE panel that mirrors the
 * panel's buttons and sliders. The constructor builds the controls from skin art, wires their
 * callbacks, copies the panel's slider ranges and values, and leaves the window hidden. Every show
 * then runs FormShow, which reloads the skin and outline, sets cursors, lays out the controls and
 * picks the page. The setup button switches between a main page and an options page that occupy
 * the same area. Clicks and slider changes go to the panel, and dragging the background picture
 * moves the window.
 */
#include "app/ControlPanel.h"

#include <QDir>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QWindow>

#include "app/SkinArt.h"
#include "app/TImage.h"
#include "app/vmailmain.h"
#include "controls/Hint.h"
#include "controls/TControlShaper.h"
#include "controls/TSlider.h"
#include "controls/TTransparentButton.h"
#include "outside/Companions.h"
#include "platform/CursorResource.h"
#include "platform/Files.h"
#include "platform/ScreenCursors.h"
#include "platform/StringTable.h"
#include "platform/UserInteraction.h"

namespace app {

namespace {

constexpr int kCell = 30;         // one frame of the three-frame strips
constexpr int kCloseSide = 17;    // the close button's strip cell
constexpr int kSetupWidth = 40;   // the setup button's two frames
constexpr int kSetupHeight = 15;  // not a divisor of the strip's width: two frames stay two
constexpr int kSliderHeight = 16;
constexpr int kThumbWidth = 9;

// Names the control and hands it back, so creation and naming fit in one expression.
template <typename T>
T* Named(T* control, const char* name) {
  control->setObjectName(QString::fromLatin1(name));
  return control;
}

using controls::SetHint;

// Checks the header size before decoding, and returns a null image for a picture wider or taller
// than 4096 pixels or one the reader cannot read; every caller tests isNull. A size the reader
// cannot tell in advance comes back invalid (-1 by -1) and passes the limit.
QImage ReadPicture(const QString& path) {
  QImageReader reader(path);
  const QSize size = reader.size();
  if (!reader.canRead() || size.width() > 4096 || size.height() > 4096) return QImage();
  return reader.read();
}

}  // namespace

// Builds the window as a tool window parented to the panel. CreateComponents must run before
// WireEvents and the steps below, because they dereference the control pointers it fills.
// FormCreate comes after step 7 so that the quality hint shows the copied value.
TControler::TControler(TSKYVANE& panel)
    : QWidget(&panel, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      panel_(panel) {
  // 1. The form from its design.
  setObjectName(QStringLiteral("Controler"));
  setWindowTitle(QStringLiteral("Controler"));
  setWindowIcon(panel.windowIcon());
  resize(345, 184);
  CreateComponents();
  WireEvents();
  optionsPage_ = false;

  // 2. The volume ranges of the panel's mixer.
  SliderMic->setMaximum(panel.Slider_Mic->Maximum());
  SliderSpeaker->setMaximum(panel.Slider_Speaker->Maximum());
  // 3.-4. Thumbs, hints, widths and heights from the pictures.
  for (controls::TSlider* s : {SliderMic, SliderSpeaker, SliderFrameRate, SliderQuality}) {
    // Height becomes the taller of track and thumb; both are built 16 high, so the result is 16
    // unless the pictures change.
    s->setThumbSize(s->ThumbPicture().width());
    s->resize(s->width(), std::max(s->BackgroundPicture().height(), s->ThumbPicture().height()));
  }
  SetHint(SliderMic, platform::LoadStr(18));
  SetHint(SliderSpeaker, platform::LoadStr(19));
  // These widths match the track pictures built in CreateComponents: 85 for quality and 110 for
  // frame rate.
  SliderQuality->resize(85, SliderQuality->height());
  SliderFrameRate->resize(110, SliderFrameRate->height());
  // 5.
  SetHint(SliderFrameRate, QString::number(SliderFrameRate->Value()));
  // 6. The transport buttons show one frame of their strips.
  for (controls::TTransparentButton* b :
       {TransparentButtonRecord, TransparentButtonStop, TransparentButtonPause,
        TransparentButtonPlay, TransparentButtonSnapshot})
    b->resize(b->Glyph().width() / 3, b->Glyph().height());
  // 7. The panel's values, through the setters; the change handlers find them equal.
  SliderQuality->setValue(panel.Slider_Quality->Value());
  SliderFrameRate->setValue(panel.Slider_FrameRate->Value());
  SliderMic->setValue(panel.Slider_Mic->Value());
  SliderSpeaker->setValue(panel.Slider_Speaker->Value());
  // The volume sliders work only where the panel's do (a mixer and a sound device).
  SliderMic->setEnabled(panel.Slider_Mic->isEnabled());
  SliderSpeaker->setEnabled(panel.Slider_Speaker->isEnabled());
  FormCreate(this);
  // Stays hidden until shown; each show then runs FormShow through showEvent.
  hide();
}

// Defaulted: every control is created with this window as its parent.
TControler::~TControler() = default;

// Creates each control with its skin picture, initial size and enabled state, and leaves positions
// to FormShow. Stop, Pause, Play and Save start disabled; the rest start enabled.
void TControler::CreateComponents() {
  ControlShaper1 = new controls::TControlShaper(this);
  ControlShaper1->setObjectName(QStringLiteral("ControlShaper1"));
  ControlShaper1->Mask().setResType(QStringLiteral("BMP"));
  Image1 = Named(new TImage(this), "Image1");
  using skinart::Icon;
  // Shared setup for strip buttons: no frame, no automatic graying, and a width of one frame,
  // which is the glyph width divided by NumGlyphs. max(1, ...) keeps a zero count from dividing by
  // zero; in that case the button takes the whole strip width.
  auto button = [this](const char* name, QImage glyph) {
    auto* b = Named(new controls::TTransparentButton(this), name);
    b->setFrameStyle(controls::fsNone);
    b->setAutoGray(false);
    b->setGlyph(glyph);
    b->resize(glyph.width() / std::max(1, b->NumGlyphs()), glyph.height());
    return b;
  };
  auto strip = [](Icon icon) { return skinart::GlyphStrip(icon, kCell, 3); };
  TransparentButtonRecord = button("TransparentButtonRecord", strip(Icon::Record));
  TransparentButtonStop = button("TransparentButtonStop", strip(Icon::Stop));
  TransparentButtonStop->setEnabled(false);
  TransparentButtonPause = button("TransparentButtonPause", strip(Icon::Pause));
  TransparentButtonPause->setEnabled(false);
  TransparentButtonPlay = button("TransparentButtonPlay", strip(Icon::Play));
  TransparentButtonPlay->setEnabled(false);
  TransparentButtonSendMail = button("TransparentButtonSendMail", strip(Icon::Mail));
  // Built by hand instead of through button, because its strip has two frames, not three.
  TransparentButtonSetup = Named(new controls::TTransparentButton(this), "TransparentButtonSetup");
  TransparentButtonSetup->setFrameStyle(controls::fsNone);
  TransparentButtonSetup->setAutoGray(false);
  TransparentButtonSetup->setNumGlyphs(2);
  // The band is cut to 15 rows, starting at row (40 - 15) / 2 = 12, and to 80 columns, which holds
  // the two 40-wide frames side by side.
  TransparentButtonSetup->setGlyph(
      skinart::BandStrip(QStringLiteral("SETUP"), Icon::Options, kSetupWidth, kSetupHeight, 3)
          .copy(0, (kSetupWidth - kSetupHeight) / 2, kSetupWidth * 2, kSetupHeight));
  TransparentButtonSetup->setNumGlyphs(2);
  TransparentButtonSetup->resize(kSetupWidth, kSetupHeight);

  // Shared setup for sliders: the value range, a track picture trackWidth by 16, a 9 by 16 thumb,
  // a 2-pixel track line, and a widget the size of the track.
  auto slider = [this](const char* name, int minimum, int maximum, int trackWidth) {
    auto* s = Named(new controls::TSlider(this), name);
    s->setMinimum(minimum);
    s->setMaximum(maximum);
    s->setBackgroundPicture(skinart::SliderTrack(trackWidth, kSliderHeight, false));
    s->setThumbPicture(skinart::SliderThumb(kThumbWidth, kSliderHeight));
    s->setThumbPictureVisible(true);
    s->setCtl3D(false);
    s->setTrackWidth(2);
    s->setTrackColor(controls::TColor(0x303030));
    s->resize(trackWidth, kSliderHeight);
    return s;
  };
  SliderMic = slider("SliderMic", 0, 100, 88);
  SliderSpeaker = slider("SliderSpeaker", 0, 100, 88);
  TransparentButtonAdo = button("TransparentButtonAdo", strip(Icon::Audio));
  TransparentButtonVdo = button("TransparentButtonVdo", strip(Icon::Video));
  TransparentButtonOpen = button("TransparentButtonOpen", strip(Icon::Open));
  TransparentButtonSave = button("TransparentButtonSave", strip(Icon::Save));
  TransparentButtonSave->setEnabled(false);
  TransparentButtonFormat = button("TransparentButtonFormat", strip(Icon::Format));
  TransparentButtonSource = button("TransparentButtonSource", strip(Icon::Source));
  TransparentButtonSnapshot = button("TransparentButtonSnapshot", strip(Icon::Snapshot));
  SliderQuality = slider("SliderQuality", 0, 100, 85);
  // Frame rate runs from 1 to 30, while the other sliders start at 0.
  SliderFrameRate = slider("SliderFrameRate", 1, 30, 110);
  Label_FrameRate = Named(new QLabel(this), "Label_FrameRate");
  Label_FrameRate->setStyleSheet(QStringLiteral("color: #00ff00; background: black;"));
  Label_FrameRate->setAlignment(Qt::AlignCenter);
  Label_FrameRate->resize(24, 14);
  TransparentButtonDisplay = button("TransparentButtonDisplay", strip(Icon::Display));
  // The close button uses smaller 17-pixel cells and is sized to one of them.
  TransparentButtonClose =
      button("TransparentButtonClose", skinart::GlyphStrip(Icon::Close, kCloseSide, 3));
  TransparentButtonClose->resize(kCloseSide, kCloseSide);
}

// Hooks each control's callback to the matching handler; the callbacks capture this, and the
// controls are this window's children.
void TControler::WireEvents() {
  using Button = controls::TTransparentButton;
  // Wraps a pointer to a click handler so that OnClick calls it on this window, passing the sender
  // along.
  auto click = [this](Button* b, void (TControler::*handler)(QObject*)) {
    b->OnClick = [this, handler](QObject* sender) { (this->*handler)(sender); };
  };
  click(TransparentButtonRecord, &TControler::TransparentButtonRecordClick);
  click(TransparentButtonStop, &TControler::TransparentButtonStopClick);
  click(TransparentButtonPause, &TControler::TransparentButtonPauseClick);
  click(TransparentButtonPlay, &TControler::TransparentButtonPlayClick);
  click(TransparentButtonSendMail, &TControler::TransparentButtonSendMailClick);
  click(TransparentButtonSetup, &TControler::TransparentButtonSetupClick);
  click(TransparentButtonAdo, &TControler::TransparentButtonAdoClick);
  click(TransparentButtonVdo, &TControler::TransparentButtonVdoClick);
  click(TransparentButtonOpen, &TControler::TransparentButtonOpenClick);
  click(TransparentButtonSave, &TControler::TransparentButtonSaveClick);
  click(TransparentButtonFormat, &TControler::TransparentButtonFormatClick);
  click(TransparentButtonSource, &TControler::TransparentButtonSourceClick);
  click(TransparentButtonSnapshot, &TControler::TransparentButtonSnapshotClick);
  click(TransparentButtonDisplay, &TControler::TransparentButtonDisplayClick);
  click(TransparentButtonClose, &TControler::TransparentButtonCloseClick);
  SliderMic->OnValueChange = [this](QObject* s) { SliderMicValueChange(s); };
  SliderSpeaker->OnValueChange = [this](QObject* s) { SliderSpeakerValueChange(s); };
  SliderQuality->OnValueChange = [this](QObject* s) { SliderQualityValueChange(s); };
  SliderFrameRate->OnValueChange = [this](QObject* s) { SliderFrameRateValueChange(s); };
  Image1->OnMouseDown = [this](QObject* s, Qt::MouseButton b, Qt::KeyboardModifiers m, int x,
                               int y) { Image1MouseDown(s, b, m, x, y); };
  Image1->OnMouseMove = [this](QObject* s, Qt::KeyboardModifiers m, int x, int y) {
    Image1MouseMove(s, m, x, y);
  };
  Image1->OnMouseUp = [this](QObject* s, Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
    Image1MouseUp(s, b, m, x, y);
  };
}

// Sets the tooltips: string-table text for the buttons, none for close, and the quality value with
// a percent sign, so 75 shows as 75%.
void TControler::FormCreate(QObject*) {
  const std::pair<QWidget*, int> hints[] = {
      {TransparentButtonRecord, 7},    {TransparentButtonStop, 8},
      {TransparentButtonPause, 9},     {TransparentButtonPlay, 10},
      {TransparentButtonSendMail, 26}, {TransparentButtonSetup, 20},
      {TransparentButtonAdo, 13},      {TransparentButtonVdo, 14},
      {TransparentButtonOpen, 15},     {TransparentButtonSave, 16},
      {TransparentButtonFormat, 29},   {TransparentButtonSource, 28},
      {TransparentButtonSnapshot, 17}, {TransparentButtonDisplay, 81},
  };
  for (const auto& [control, id] : hints) SetHint(control, platform::LoadStr(id));
  SetHint(TransparentButtonClose, QString());
  SetHint(SliderQuality, QString::number(SliderQuality->Value()) + u'%');
}

// Every skin path goes through here, relative to the program folder; the callers spell the folder
// both ctrlBmp and CtrlBmp.
QString TControler::ProgramFile(const QString& relative) const {
  return platform::ResolveCaseInsensitive(panel_.shell.ProgramFolder, relative);
}

// Decides whether the send mail button is shown: the mail companion program must be present in the
// program folder.
bool TControler::MailPresent() const {
  return outside::CompanionPresent(panel_.shell.ProgramFolder,
                                   QString::fromLatin1(outside::kMailProgram));
}

// Runs FormShow on every show, so the skin, cursors and layout are redone each time, including the
// show at the end of TransparentButtonSendMailClick.
void TControler::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FormShow(this);
}

void TControler::FormShow(QObject*) {
  // 1. Outline and picture.
  const QString maskFile = ProgramFile(QStringLiteral("ctrlBmp\\ctrlMask.bmp"));
  const QImage mask = ReadPicture(maskFile);
  ControlShaper1->Mask().setImage(mask);
  const QString pictureFile = ProgramFile(QStringLiteral("CtrlBmp\\ctrler.bmp"));
  const QImage picture = ReadPicture(pictureFile);
  Image1->setPixmap(QPixmap::fromImage(picture));
  QStringList unreadable;
  if (mask.isNull()) unreadable.append(QDir::toNativeSeparators(maskFile));
  if (picture.isNull()) unreadable.append(QDir::toNativeSeparators(pictureFile));
  ReportMissingSkin(unreadable);
  // 2. The controller's cursors replace the panel's for both windows.
  platform::ScreenCursors& cursors = platform::ScreenCursors::instance();
  cursors.set(platform::kCursorHand, platform::LoadCursorResource(panel_.shell.ProgramFolder,
                                                                  QStringLiteral("HANDCURSOR")));
  cursors.set(platform::kCursorDrag,
              platform::LoadCursorResource(panel_.shell.ProgramFolder, QStringLiteral("HANDDRAG")));
  // Sliders show the drag cursor, and the background picture shows the hand cursor.
  for (QWidget* s :
       std::initializer_list<QWidget*>{SliderMic, SliderSpeaker, SliderQuality, SliderFrameRate})
    cursors.bind(s, platform::kCursorDrag);
  cursors.bind(Image1, platform::kCursorHand);
  // 3. The window takes the picture's size (a usable size without one) and its outline.
  const QSize size = picture.isNull() ? QSize(310, 90) : picture.size();
  Image1->setGeometry(0, 0, size.width(), size.height());
  // Lowered so the picture lies behind every control instead of covering them.
  Image1->lower();
  resize(size);
  // The shaper gets the window only after the window has its final size; the mask was set in step
  // 1.
  ControlShaper1->setControlHandle(this);
  ControlShaper1->setShapeActive(true);
  // 4. Places.
  TransparentButtonClose->move(280, 40);
  TransparentButtonRecord->move(28, 47);
  // Main-page row: each button starts where the previous button's frame ends. With 90-wide strips,
  // Record at 28 puts Stop at 58, Pause at 88, Play at 118 and Snapshot at 148.
  controls::TTransparentButton* previous = TransparentButtonRecord;
  for (controls::TTransparentButton* b : {TransparentButtonStop, TransparentButtonPause,
                                          TransparentButtonPlay, TransparentButtonSnapshot}) {
    b->move(previous->x() + previous->Glyph().width() / 3, previous->y());
    previous = b;
  }
  TransparentButtonSendMail->move(210, 40);
  TransparentButtonSetup->move(245, 10);
  SliderMic->setGeometry(30, 17, 88, SliderMic->height());
  SliderSpeaker->setGeometry(130, SliderMic->y(), 88, SliderSpeaker->height());
  for (controls::TSlider* s : {SliderMic, SliderSpeaker})
    s->setThumbSize(s->ThumbPicture().width());
  // Options-page row, chained the same way from x 24. It overlaps the main row, and
  // ShowControllerPage shows only one of the two.
  TransparentButtonAdo->move(24, 44);
  previous = TransparentButtonAdo;
  for (controls::TTransparentButton* b :
       {TransparentButtonVdo, TransparentButtonOpen, TransparentButtonSave, TransparentButtonFormat,
        TransparentButtonSource, TransparentButtonDisplay}) {
    b->move(previous->x() + previous->Glyph().width() / 3, previous->y());
    previous = b;
  }
  SliderQuality->move(72, 9);
  SliderFrameRate->move(72, 26);
  Label_FrameRate->move(207, 16);
  // 5.-6.
  TransparentButtonSendMail->setVisible(MailPresent());
  // The volume sliders follow the panel's sliders again, whose state may have changed since
  // construction.
  SliderMic->setEnabled(panel_.Slider_Mic->isEnabled());
  SliderSpeaker->setEnabled(panel_.Slider_Speaker->isEnabled());
  // Loads the page picture again, replacing the one set in step 1 when the options page is
  // current. It also settles visibility, including that of the send mail button just set.
  ShowControllerPage(optionsPage_);
}

// Warns once, listing the unreadable skin files. Nothing happens on an empty list, when the
// panel's layout state turns reporting off, or when the warning was already shown. The flag is set
// before the message box.
void TControler::ReportMissingSkin(const QStringList& unreadable) {
  LayoutState& layout = panel_.layoutState;
  if (unreadable.isEmpty() || !layout.ReportMissingSkins || layout.ControllerSkinWarningShown)
    return;
  layout.ControllerSkinWarningShown = true;
  platform::userInteraction().messageBox(
      this,
      QStringLiteral("These controller skin files are missing or cannot be read; the controller "
                     "goes on without them:\n") +
          unreadable.join(u'\n'),
      platform::LoadStr(platform::IDS_CAPTION), platform::MB_OK | platform::MB_ICONWARNING);
}

// Swaps the background picture and control visibility between the two pages; the window size stays
// as FormShow set it.
void TControler::ShowControllerPage(bool options) {
  const QString file =
      options ? QStringLiteral("CtrlBmp\\ctrler2.bmp") : QStringLiteral("CtrlBmp\\ctrler.bmp");
  QImage picture = ReadPicture(ProgramFile(file));
  if (picture.isNull()) {
    // Without its picture the controller is a plain dark plate, so its buttons stand out.
    picture = QImage(310, 90, QImage::Format_RGB32);
    picture.fill(QColor(0x30, 0x30, 0x30));
  }
  Image1->setPixmap(QPixmap::fromImage(picture));
  const std::initializer_list<QWidget*> optionControls = {
      TransparentButtonAdo,    TransparentButtonVdo,    TransparentButtonOpen,
      TransparentButtonSave,   TransparentButtonFormat, TransparentButtonSource,
      SliderFrameRate,         SliderQuality,           Label_FrameRate,
      TransparentButtonDisplay};
  const std::initializer_list<QWidget*> mainControls = {TransparentButtonRecord,
                                                        TransparentButtonStop,
                                                        TransparentButtonPause,
                                                        TransparentButtonPlay,
                                                        TransparentButtonSnapshot,
                                                        SliderSpeaker,
                                                        SliderMic};
  // Setup and Close are in neither list, so they stay on both pages; send mail appears on the main
  // page only, and only when the mail program is present.
  for (QWidget* w : optionControls) w->setVisible(options);
  for (QWidget* w : mainControls) w->setVisible(!options);
  TransparentButtonSendMail->setVisible(!options && MailPresent());
}

// Setup and send mail are disabled before the panel's record handler runs; Stop re-enables only
// Setup.
void TControler::TransparentButtonRecordClick(QObject*) {
  TransparentButtonSetup->setEnabled(false);
  TransparentButtonSendMail->setEnabled(false);
  panel_.TransparentButton_RecordClick(this);
}

void TControler::TransparentButtonStopClick(QObject*) {
  TransparentButtonSetup->setEnabled(true);
  panel_.TransparentButton_StopClick(this);
}

void TControler::TransparentButtonPauseClick(QObject*) {
  panel_.TransparentButton_PauseClick(this);
}
void TControler::TransparentButtonPlayClick(QObject*) { panel_.TransparentButton_PlayClick(this); }
void TControler::TransparentButtonSnapshotClick(QObject*) {
  panel_.TransparentButton_SnapClick(this);
}
void TControler::TransparentButtonAdoClick(QObject*) { panel_.TransparentButton_AudioClick(this); }
void TControler::TransparentButtonVdoClick(QObject*) { panel_.TransparentButton_VideoClick(this); }
void TControler::TransparentButtonOpenClick(QObject*) { panel_.TransparentButton_OpenClick(this); }
void TControler::TransparentButtonSaveClick(QObject*) { panel_.TransparentButton_SaveClick(this); }
void TControler::TransparentButtonCloseClick(QObject*) {
  panel_.TransparentButton_CloseClick(this);
}

// The controller is hidden while the panel's send mail handler runs and is shown afterwards, which
// runs FormShow again.
void TControler::TransparentButtonSendMailClick(QObject*) {
  hide();
  panel_.TransparentButton_SendMailClick(this);
  show();
}

// Format, source and display hide the controller and leave it hidden.
void TControler::TransparentButtonFormatClick(QObject*) {
  hide();
  panel_.TransparentButton_VidoeFormatClick(this);
}

void TControler::TransparentButtonSourceClick(QObject*) {
  hide();
  panel_.TransparentButton_VideoSourceClick(this);
}

void TControler::TransparentButtonDisplayClick(QObject*) {
  hide();
  panel_.TransparentButtonDisplayClick(this);
}

// Flips the page and records the choice in the panel's layout state under OptionsShown.
void TControler::TransparentButtonSetupClick(QObject*) {
  optionsPage_ = !optionsPage_;
  panel_.layoutState.OptionsShown = optionsPage_;
  ShowControllerPage(optionsPage_);
}

// Pushes the value to the panel's slider only when the two differ, so a value that already
// matches, as after the constructor's copy, is not set again.
void TControler::SliderMicValueChange(QObject*) {
  if (SliderMic->Value() != panel_.Slider_Mic->Value())
    panel_.Slider_Mic->setValue(SliderMic->Value());
}

void TControler::SliderSpeakerValueChange(QObject*) {
  if (SliderSpeaker->Value() != panel_.Slider_Speaker->Value())
    panel_.Slider_Speaker->setValue(SliderSpeaker->Value());
}

void TControler::SliderQualityValueChange(QObject*) {
  SetHint(SliderQuality, QString::number(SliderQuality->Value()) + u'%');
  if (SliderQuality->Value() != panel_.Slider_Quality->Value())
    panel_.Slider_Quality->setValue(SliderQuality->Value());
}

// Label and hint take the new value before the comparison, so 25 frames shows "25" in both even
// when the panel already agrees.
void TControler::SliderFrameRateValueChange(QObject*) {
  const QString value = QString::number(SliderFrameRate->Value());
  Label_FrameRate->setText(value);
  SetHint(SliderFrameRate, value);
  if (SliderFrameRate->Value() != panel_.Slider_FrameRate->Value())
    panel_.Slider_FrameRate->setValue(SliderFrameRate->Value());
}

// Stores the grab point in picture coordinates. On Wayland a window cannot place itself, so the
// compositor's system move takes over the drag.
void TControler::Image1MouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y) {
  Dragging = true;
  DragStartX = X;
  DragStartY = Y;
  if (QGuiApplication::platformName() == QStringLiteral("wayland") && windowHandle())
    windowHandle()->startSystemMove();
}

// Moves the window by the pointer's offset from the grab point. The picture sits at 0,0 and
// travels with the window, so grabbing at (10, 5) and reaching (14, 5) moves the window 4 pixels
// right and puts the grab point back under the pointer.
void TControler::Image1MouseMove(QObject*, Qt::KeyboardModifiers, int X, int Y) {
  if (!Dragging) return;
  move(x() + X - DragStartX, y() + Y - DragStartY);
}

void TControler::Image1MouseUp(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
  Dragging = false;
}

}  // namespace app
