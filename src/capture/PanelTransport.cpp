// The panel's transport helpers shared by recording, playback, opening and saving: the
// transport buttons, the controls locked while a recording or playback runs, the controller
// twins of the panel's controls, and the clock and size labels.
#include <QComboBox>
#include <algorithm>

#include <QFontMetrics>
#include <QLabel>
#include <QLocale>

#include "app/vmailmain.h"
#include "capture/capvideo/TCapVideo.h"
#include "controls/TSlider.h"
#include "controls/TTransparentButton.h"
#include "platform/SizeClass.h"
#include "platform/StringTable.h"
#include "platform/UserInteraction.h"

namespace app {

namespace {

// Panel control name -> the controller's twin of it.
struct TwinName {
  const char* panel;
  const char* twin;
};
// TwinOf looks entries up by the panel control's objectName, and the first match wins. A control
// not listed here, such as TransparentButton_Min or TransparentButton_Open, has no twin. Twins
// like TransparentButtonSendMail are reached only by name, through SetTwinEnabled.
constexpr TwinName kTwins[] = {
    {"TransparentButton_Record", "TransparentButtonRecord"},
    {"TransparentButton_Stop", "TransparentButtonStop"},
    {"TransparentButton_Pause", "TransparentButtonPause"},
    {"TransparentButton_Play", "TransparentButtonPlay"},
    {"TransparentButton_Audio", "TransparentButtonAdo"},
    {"TransparentButton_Video", "TransparentButtonVdo"},
    {"TransparentButton_Save", "TransparentButtonSave"},
    {"TransparentButton_Setup", "TransparentButtonSetup"},
    {"TransparentButton_Close", "TransparentButtonClose"},
    {"TransparentButton_VidoeFormat", "TransparentButtonFormat"},
    {"TransparentButton_VideoSource", "TransparentButtonSource"},
    {"TransparentButtonDisplay", "TransparentButtonDisplay"},
    {"TransparentButton_Snap", "TransparentButtonSnapshot"},
    {"Slider_Quality", "SliderQuality"},
    {"Slider_FrameRate", "SliderFrameRate"},
};

// Pads only single digits, so 7 gives "07" and 123 gives "123"; longer values are never cut.
QString TwoDigits(uint32_t value) {
  return value < 10 ? QStringLiteral("0%1").arg(value) : QString::number(value);
}

}  // namespace

// Yields null when there is no Controler, no control, no kTwins entry for the control's
// objectName, or no child of the controller with the twin name.
QWidget* TSKYVANE::TwinOf(const QWidget* control) const {
  if (!Controler || !control) return nullptr;
  const QString name = control->objectName();
  for (const TwinName& pair : kTwins)
    if (name == QLatin1String(pair.panel))
      return Controler->findChild<QWidget*>(QLatin1String(pair.twin));
  return nullptr;
}

// control is dereferenced before any check, so callers must pass a live widget; the twin follows
// only when TwinOf finds one.
void TSKYVANE::SetEnabledWithTwin(QWidget* control, bool enabled) {
  control->setEnabled(enabled);
  if (QWidget* twin = TwinOf(control)) twin->setEnabled(enabled);
}

void TSKYVANE::SetDownWithTwin(controls::TTransparentButton* button, bool down) {
  button->setDown(down);
  // qobject_cast leaves a twin that is not a TTransparentButton untouched, and a missing twin
  // gives null there too.
  if (auto* twin = qobject_cast<controls::TTransparentButton*>(TwinOf(button))) twin->setDown(down);
}

// Used for twins that have no panel control in kTwins, or whose panel control is set another way.
// Does nothing when there is no Controler or no child of that name.
void TSKYVANE::SetTwinEnabled(const char* twinName, bool enabled) {
  if (!Controler) return;
  if (QWidget* twin = Controler->findChild<QWidget*>(QLatin1String(twinName)))
    twin->setEnabled(enabled);
}

void TSKYVANE::SetTwinDown(const char* twinName, bool down) {
  if (!Controler) return;
  if (auto* twin = Controler->findChild<controls::TTransparentButton*>(QLatin1String(twinName)))
    twin->setDown(down);
}

void TSKYVANE::SetTwinValue(const char* twinName, int value) {
  if (!Controler) return;
  if (auto* twin = Controler->findChild<controls::TSlider*>(QLatin1String(twinName))) {
    if (twin->Value() != value) twin->setValue(value);
  }
}

void TSKYVANE::SetTransportButtons(bool recordEnabled, bool playEnabled) {
  // Stop and Pause are always disabled here whatever the flags say, which leaves the transport
  // idle with only Record and Play decided by the caller.
  SetEnabledWithTwin(TransparentButton_Stop, false);
  SetEnabledWithTwin(TransparentButton_Pause, false);
  SetEnabledWithTwin(TransparentButton_Record, recordEnabled);
  SetEnabledWithTwin(TransparentButton_Play, playEnabled);
}

void TSKYVANE::SetPanelControlsEnabled(bool e) {
  for (QWidget* control : {TransparentButton_Close, TransparentButton_Min, TransparentButton_Open,
                           TransparentButton_Setup, TransparentButton_SendMail})
    control->setEnabled(e);
  // The loop sets the panel buttons directly, so the Close button's twin has to be set by name
  // here.
  SetTwinEnabled("TransparentButtonClose", e);
  // Another camera would end the recording or playing under way, and another picture format
  // lets go of the message held (also while it plays).
  ComboBoxSource->setEnabled(e && ComboBoxSource->count() > 0);
  // Because of short-circuiting, CapVideo1->SupportFormatDlg is asked only when enabling, with a
  // capture handle and no video toggle in progress.
  SetEnabledWithTwin(TransparentButton_VidoeFormat, e && recording.CaptureHandle &&
                                                        !recording.VideoToggleBusy &&
                                                        CapVideo1->SupportFormatDlg());
  // Layout 2 is the one SizeClassOfLayout maps to Vga. There only the controller twins are set
  // (the Snapshot twin only while video is on), and ToAviPanel, Save and the channel buttons are
  // left as they are.
  if (shell.VdoSize == 2) {
    SetTwinEnabled("TransparentButtonSave", e);
    SetTwinEnabled("TransparentButtonSetup", e);
    SetTwinEnabled("TransparentButtonSendMail", e);
    if (transport.VideoOn)
      SetTwinEnabled("TransparentButtonSnapshot", e && snapshot.SnapshotEnabled);
    return;
  }
  ToAviPanel->setEnabled(e);
  TransparentButton_Save->setEnabled(e);
  // The channel and snapshot buttons stand on the capture page; the options page keeps its own
  // controls, and turning back to the capture page shows them as they are then.
  if (layoutState.OptionsShown) return;
  // Video and Audio are each shown either as themselves or as their _d counterparts. On enabling,
  // Audio is swapped back only when the sound card passed; otherwise the Audio buttons stay as
  // they were.
  if (e) {
    // The Video button stays usable after a camera failed: it tries again.
    TransparentButton_Video->show();
    TransparentButton_Video_d->hide();
    if (recording.AudioDeviceOK) {
      TransparentButton_Audio->show();
      TransparentButton_Audio_d->hide();
    }
  } else {
    TransparentButton_Video->hide();
    TransparentButton_Audio->hide();
    TransparentButton_Video_d->show();
    TransparentButton_Audio_d->show();
  }
  // For example, SnapshotEnabled with VideoOn false makes snapOffered false, so
  // TransparentButton_Snap_d shows even when e is true.
  const bool snapOffered = snapshot.SnapshotEnabled && transport.VideoOn;
  TransparentButton_Snap->setVisible(snapOffered && e);
  TransparentButton_Snap_d->setVisible(!(snapOffered && e));
}

void TSKYVANE::UpdatePlayAvailability() {
  // Play is disabled together with TrackBar1 when the session holds nothing playable; enabling
  // Play leaves TrackBar1 as it was.
  if (!session.HoldsPlayable()) {
    SetEnabledWithTwin(TransparentButton_Play, false);
    TrackBar1->setEnabled(false);
  } else {
    SetEnabledWithTwin(TransparentButton_Play, true);
  }
}

void TSKYVANE::ReportVideoStartFailure() {
  // StartFaultShown suppresses the box once, when an earlier step already told the user. It is
  // reset right after, so the next failure shows the box unless the flag is set again.
  if (!recording.StartFaultShown)
    platform::userInteraction().messageBox(BoxOwner(), platform::LoadStr(30),
                                           platform::LoadStr(platform::IDS_CAPTION),
                                           platform::MB_OK);
  recording.StartFaultShown = false;
  // The Video button stays enabled: a click tries the cameras again.
  SetDownWithTwin(TransparentButton_Video, false);
  SetTwinEnabled("TransparentButtonSnapshot", false);
  // Everything is reset to video off, so later checks such as the format button's treat the camera
  // as not started.
  recording.FrameFormatKnown = false;
  transport.VideoOn = false;
  recording.VideoDeviceOK = false;
}

void TSKYVANE::ShowClock(uint32_t seconds) {
  // For example, 3725 seconds gives 1 hour, 2 minutes and 5 seconds, shown as "01:02:05". Hours
  // are not wrapped, so 360000 seconds shows "100:00:00".
  const uint32_t hours = seconds / 3600;
  const uint32_t minutes = (seconds / 60) % 60;
  Label_Time->setText(TwoDigits(hours) + u':' + TwoDigits(minutes) + u':' +
                      TwoDigits(seconds % 60));
}

QString TSKYVANE::SizeLabelText(double kilobytes) {
  // A fixed English locale keeps the point as decimal separator whatever the system locale. There
  // is one decimal, so 12.34 gives " 12.3 KB" with its leading space.
  return u' ' + QLocale(QLocale::English).toString(kilobytes, 'f', 1) + QStringLiteral(" KB");
}

void TSKYVANE::ShowFileSize(double kilobytes) {
  Label_FileSize->setText(SizeLabelText(kilobytes));
  // Refitted after every text change, since a longer number may no longer fit at the current size.
  FitFileSizeLabel();
}

void TSKYVANE::FitFileSizeLabel() {
  constexpr double kSmallestPoints = 6;
  QFont fitted = Label_FileSize->font();
  // Fitting starts each time from the panel's own point size, or the label's when the panel's font
  // is sized in pixels, so a shorter text grows back to full size.
  const double design = font().pointSizeF() > 0 ? font().pointSizeF() : fitted.pointSizeF();
  if (design <= 0) return;  // a font sized in pixels is left as it is
  fitted.setPointSizeF(design);
  // The label's margin is taken off both sides of its contents width.
  const int room = Label_FileSize->contentsRect().width() - 2 * Label_FileSize->margin();
  // Shrinks by half a point per step, never below 6 points. For example, from 9 points a text that
  // first fits at 8 stops there after two steps; a text that never fits ends at 6 points and
  // overflows.
  while (fitted.pointSizeF() > kSmallestPoints &&
         QFontMetrics(fitted).horizontalAdvance(Label_FileSize->text()) > room)
    fitted.setPointSizeF(std::max(kSmallestPoints, fitted.pointSizeF() - 0.5));
  // setFont is called only when the fitted font differs from the label's current one.
  if (fitted != Label_FileSize->font()) Label_FileSize->setFont(fitted);
}

// Maps the panel's VdoSize to a size class: 2 is Vga, 1 is Big, and every other value, 0 included,
// is Small.
platform::SizeClass TSKYVANE::SizeClassOfLayout() const {
  switch (shell.VdoSize) {
    case 2:
      return platform::SizeClass::Vga;
    case 1:
      return platform::SizeClass::Big;
    default:
      return platform::SizeClass::Small;
  }
}

QSize TSKYVANE::FrameSizeOfLayout() const {
  // The frame size is the display size the platform gives for that class.
  const platform::PictureSize size = platform::DisplaySizeOf(SizeClassOfLayout());
  return {size.width, size.height};
}

}  // namespace app
