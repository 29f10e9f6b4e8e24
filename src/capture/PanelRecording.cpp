// The panel's recording controls: live video and sound on and off, record and the recording half
// of stop, the recording clock and its time limit, the quality and frame-rate sliders, the
// reports of the capture component and of the sound recorder, and the level meter while
// recording.
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>

#include "app/TImage.h"
#include "app/splash.h"
#include "app/vmailmain.h"
#include "audio/arecoder/TAudeoRecorder.h"
#include "audio/dbm/Tdbmeter.h"
#include "audio/mixer/TMixer.h"
#include "capture/capvideo/TCapVideo.h"
#include "controls/TBmpAnimator.h"
#include "controls/TSlider.h"
#include "controls/TTransparentButton.h"
#include "message/MakeReport.h"
#include "outside/WaveLibrary.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/StringTable.h"
#include "platform/UserInteraction.h"
#include "player/media/TMediaPlayer.h"
#include "player/vmPlayer.h"

namespace app {

namespace {

// What the size label adds to the sound bytes reported while recording: the room the video
// takes beside the sound, or the WAV header of a sound-only recording.
constexpr double kVideoAllowanceBytes = 139264;
constexpr double kWavHeaderBytes = 48;

// Size classes the capture component is asked for, by the panel's size class.
constexpr int kRequestSmall = 1;
constexpr int kRequestBig = 4;
constexpr int kRequestVga = 6;

// Opens the default wave-in device in `format` and closes it again; true when it opened.
bool WaveInAccepts(const waveio::WaveFormat& format) {
  waveio::HWAVEIN handle = nullptr;
  if (waveio::waveInOpen(&handle, waveio::WAVE_MAPPER, &format) != waveio::WaveResult::Ok)
    return false;
  waveio::waveInClose(handle);
  return true;
}

// The string id telling why the sound card cannot record, or 0 when it passed both tests.
int SoundCardRefusal() {
  // The two formats the sound card must open for recording: 8-bit PCM and GSM 6.10, mono 11025 Hz.
  if (!WaveInAccepts(waveio::WaveFormat::pcm(11025, 8))) return 79;
  if (!WaveInAccepts(waveio::WaveFormat::gsm610(11025))) return 80;
  return 0;
}

// The panel size class a started device suggests after a request, or `current` when the
// suggestion fits the request.
int SizeClassAfterStart(int requested, int suggest, int current) {
  const bool small = suggest == 1 || suggest == 2;
  const bool big = suggest == 4 || suggest == 5;
  const bool vga = suggest == 6;
  if (requested == kRequestVga) return small ? 0 : big ? 1 : current;
  if (requested == kRequestBig) return small ? 0 : vga ? 2 : current;
  return big ? 1 : vga ? 2 : current;
}

// Whole kilobytes of a file (0 when it is missing).
double WholeKilobytes(const QString& path) {
  return static_cast<double>(QFileInfo(path).size() >> 10);
}

}  // namespace

// ---- Channels ----

bool TSKYVANE::RecordPossible() const { return transport.VideoOn || transport.AudioOn; }

void TSKYVANE::ShowRecordingWarning(int textId) {
  platform::userInteraction().messageBox(this, platform::LoadStr(textId),
                                         platform::LoadStr(platform::IDS_CAPTION),
                                         platform::MB_OK | platform::MB_ICONWARNING);
}

void TSKYVANE::TransparentButton_AudioClick(QObject*) {
  // The channels change only while nothing records or plays.
  if (transport.Recording || transport.Playing) return;
  ImageAudio->hide();
  transport.AudioOn = !transport.AudioOn;
  if (!transport.AudioOn) {
    if (!TransparentButton_Video->Down()) SetEnabledWithTwin(TransparentButton_Record, false);
    CapVideo1->SetEnableAudio(false);
    SetDownWithTwin(TransparentButton_Audio, false);
    ShowChannelPicture();
    return;
  }
  if (const int refusal = SoundCardRefusal(); refusal != 0) {
    // While the splash shows, the box is a plain one over it.
    const bool overSplash = SplashForm() != nullptr;
    platform::userInteraction().messageBox(
        BoxOwner(), platform::LoadStr(refusal), platform::LoadStr(platform::IDS_CAPTION),
        overSplash ? platform::MB_OK : platform::MB_OK | platform::MB_ICONWARNING);
    CapVideo1->SetEnableAudio(false);
    SetDownWithTwin(TransparentButton_Audio, false);
    SetEnabledWithTwin(TransparentButton_Audio, false);
    recording.AudioDeviceOK = false;
    transport.AudioOn = false;
    if (!TransparentButton_Video->Down()) SetEnabledWithTwin(TransparentButton_Record, false);
  } else {
    CapVideo1->SetEnableAudio(true);
    SetDownWithTwin(TransparentButton_Audio, true);
    SetEnabledWithTwin(TransparentButton_Record, true);
    recording.AudioDeviceOK = true;
  }
  UpdatePlayAvailability();
  ShowChannelPicture();
}

void TSKYVANE::ShowChannelPicture() {
  if (!transport.VideoOn && transport.AudioOn) {
    CapVideo1->hide();
    Panel_Record->hide();
    ImageAudio->show();
    ImageAudio->raise();
  } else {
    Panel_Record->show();
    CapVideo1->show();
    CapVideo1->raise();
    ImageAudio->hide();
  }
}

void TSKYVANE::TransparentButton_VideoClick(QObject*) {
  if (transport.Playing || transport.Recording || recording.VideoToggleBusy) return;
  recording.VideoToggleBusy = true;
  SetBusyCursor(true);
  SetEnabledWithTwin(TransparentButton_Setup, false);
  SetTransportButtons(false, false);
  SetEnabledWithTwin(TransparentButtonDisplay, false);
  SetEnabledWithTwin(TransparentButton_VidoeFormat, false);
  SetEnabledWithTwin(TransparentButton_VideoSource, false);

  transport.VideoOn = !transport.VideoOn;
  if (transport.VideoOn) {
    SetEnabledWithTwin(TransparentButton_Close, false);
    ComboBoxSource->setEnabled(false);
    const int requested = shell.VdoSize == 2   ? kRequestVga
                          : shell.VdoSize == 1 ? kRequestBig
                                               : kRequestSmall;
    recording.CaptureHandle = StartCamera(requested);
    bool relayout = false;
    if (recording.CaptureHandle) {
      // The working files of a recording lie in the working folder, where the assembler and
      // the clean-up look for them.
      const QByteArray folder = QFile::encodeName(shell.StateFolder);
      VdoSetWorkingFolder(recording.CaptureHandle, folder.constData());
      const int size = SizeClassAfterStart(requested, CapVideo1->SuggestFormat(), shell.VdoSize);
      relayout = size != shell.VdoSize;
      shell.VdoSize = size;
      recording.FrameFormatKnown = CapVideo1->PBitmapInfo() != nullptr;
      CapVideo1->SetFrameRate(static_cast<unsigned long>(Slider_FrameRate->Value()));
      CapVideo1->SetDisableRedraw(false);
      recording.VideoDeviceOK = true;
      SetDownWithTwin(TransparentButton_Video, true);
      SetEnabledWithTwin(TransparentButtonDisplay, CapVideo1->SupportDisplayDlg());
      SetEnabledWithTwin(TransparentButton_VidoeFormat, CapVideo1->SupportFormatDlg());
      SetEnabledWithTwin(TransparentButton_VideoSource, CapVideo1->SupportSourceDlg());
      SetTwinEnabled("TransparentButtonSnapshot", snapshot.SnapshotEnabled);
    } else {
      ReportVideoStartFailure();
    }
    // Whatever happened, another camera can be chosen.
    SelectOpenDevice();
    UpdateDeviceListEnabled();
    // Record stays off while neither channel is on: it would have nothing to record.
    SetTransportButtons(RecordPossible(), true);
    UpdatePlayAvailability();
    SetEnabledWithTwin(TransparentButton_Close, true);
    if (relayout) ApplyLayout();
  } else {
    if (recording.CaptureHandle) {
      CapVideo1->Connect(false, Panel_Record);
      recording.FrameFormatKnown = false;
      CapVideo1->ShutDown();
      recording.CaptureHandle = nullptr;
    }
    SetDownWithTwin(TransparentButton_Video, false);
    SetTwinEnabled("TransparentButtonSnapshot", false);
  }

  // The snapshot button follows the live picture; the VGA layout keeps its page buttons hidden.
  if (!layoutState.OptionsShown) {
    const bool offered = snapshot.SnapshotEnabled && transport.VideoOn;
    if (shell.VdoSize != 2) {
      TransparentButton_Snap->setVisible(offered);
      if (offered) SetDownWithTwin(TransparentButton_Snap, false);
      TransparentButton_Snap_d->setVisible(!offered);
    }
    SetTwinEnabled("TransparentButtonSnapshot", offered);
    if (offered) SetTwinDown("TransparentButtonSnapshot", false);
  }

  if (!transport.VideoOn && transport.AudioOn) {
    CapVideo1->hide();
    Panel_Record->hide();
    ImageAudio->show();
    ImageAudio->raise();
    SetEnabledWithTwin(TransparentButton_Record, true);
  } else {
    Panel_Record->show();
    CapVideo1->show();
    CapVideo1->raise();
    ImageAudio->hide();
  }

  UpdatePlayAvailability();
  SetEnabledWithTwin(TransparentButton_Setup, true);
  SetBusyCursor(false);
  recording.VideoToggleBusy = false;
}

void TSKYVANE::TransparentButton_Video_dClick(QObject*) {}  // the disabled look does nothing

void TSKYVANE::TransparentButton_Audio_dClick(QObject*) {}  // the disabled look does nothing

// ---- Record and stop ----

void TSKYVANE::TransparentButton_RecordClick(QObject*) {
  Label_FileSize->hide();
  snapshot.SnapshotPending = false;
  shell.UseOpenDialog = true;
  if (transport.Recording) return;
  // With neither channel on there is nothing to record, and no way back from a recording that
  // never starts.
  if (!RecordPossible()) return;

  Label_Time->setText(QStringLiteral("00:00:00"));
  recording.FileSizeKB = 0;
  recording.SoundBytes = 0;
  ShowFileSize(0);
  Label_FileName->clear();
  Label_FileName->setToolTip(QString());
  // A limit of 0 or less is no limit.
  recording.TimeLimitOn = transport.RecordTimeLimit > 0;

  SetEnabledWithTwin(TransparentButton_Play, false);
  SetEnabledWithTwin(TransparentButton_Pause, false);
  TrackBar1->setEnabled(false);
  SetTwinDown("TransparentButtonRecord", true);
  SetPanelControlsEnabled(false);
  transport.Recording = true;
  TransparentButton_Record->setDown(true);

  // The held recording goes without a question. How this one ends is decided now: the mode
  // buttons may change while it runs or before it is saved.
  session.BeginRecording(transport.VideoOn, transport.AudioOn);
  recording.TimeLimitReached = false;
  recording.SoundWriteFailed = false;
  recording.RecordingAsExe = transport.RecordAsExe;
  playback.PlayerReady = false;
  transport.RecordingSaved = true;

  if (TransparentButton_Video->Down()) {
    const QSize frame = FrameSizeOfLayout();
    Panel_Record->resize(frame);
    bool started = false;
    if (recording.RecordingAsExe) {
      started = CapVideo1->SetEnableRecord(true);
    } else {
      session.PrepareAviRecording();
      started = CapVideo1->RecordAvi(true);
      if (started) session.AviRecordingStarted();
    }
    if (!started) {
      AbandonRecordStart();
      return;
    }
    if (CapVideo1->QueryDrawCaps()) {
      CapVideo1->SetEnableSelfDraw(false);
    } else {
      Panel_Record->show();
      Panel_Record->raise();
      CapVideo1->hide();
      CapVideo1->SetEnableSelfDraw(true);
    }
    if (TransparentButton_Audio->Down()) {
      Mixer1->SetMonitorWaveIn(true);
      SoundAnimator->setEnabled(true);
    }
    // The clock starts when the capture library announces the recording.
    return;
  }

  if (TransparentButton_Audio->Down() && TransparentButton_Audio->isEnabled()) {
    ReleaseMediaPlayer();
    if (!AudeoRecorder1->Open(session.SoundFile(), 0, 520)) {
      ShowRecordingWarning(66);
      AbandonRecordStart();
      return;
    }
    Mixer1->SetMonitorWaveIn(true);
    SoundAnimator->setEnabled(true);
    session.SoundRecordingStarted();
    Timer1->setEnabled(true);
    if (!AudeoRecorder1->Start()) {
      // Nothing was recorded: the clock stops, the opened file goes, and the panel is as it was
      // before Record, with the user told.
      Timer1->setEnabled(false);
      AudeoRecorder1->Close();
      session.DropSoundRecording();
      ShowRecordingWarning(66);
      AbandonRecordStart();
      return;
    }
    SetEnabledWithTwin(TransparentButton_Stop, true);
    return;
  }
  // A channel flag without its button down (the channel is being toggled): nothing starts.
  AbandonRecordStart();
}

void TSKYVANE::AbandonRecordStart() {
  SetDownWithTwin(TransparentButton_Record, false);
  transport.Recording = false;
  Mixer1->SetMonitorWaveIn(false);
  SoundAnimator->setEnabled(false);
  session.AbandonRecording();
  SetPanelControlsEnabled(true);
  SetTransportButtons(RecordPossible(), true);
  UpdatePlayAvailability();
}

void TSKYVANE::ReleaseMediaPlayer() {
  if (!playback.MediaOpen) return;
  MediaPlayer1->SetFileName(QString());
  MediaPlayer1->Close();
  playback.MediaOpen = false;
}

void TSKYVANE::TransparentButton_StopClick(QObject*) {
  if (transport.Recording)
    StopRecording();
  else if (transport.Playing)
    StopPlayback();
  Label_FileSize->show();
}

void TSKYVANE::StopRecording() {
  SetTransportButtons(false, false);
  if (AudeoRecorder1->Opened()) {
    transport.Recording = false;
    EndSoundRecording();
    return;
  }
  if (TransparentButton_Video->Down()) {
    // The clock runs on until the capture library reports the end.
    SetBusyCursor(true);
    if (recording.RecordingAsExe)
      CapVideo1->SetEnableRecord(false);
    else
      CapVideo1->RecordAvi(false);
  }
  transport.Recording = false;
}

void TSKYVANE::EndSoundRecording() {
  AudeoRecorder1->Close();  // every progress and failure report has arrived when it returns
  Mixer1->SetMonitorWaveIn(false);
  SoundAnimator->setEnabled(false);
  dbmeter1->SetPosition(0);
  recording.FileSizeKB = WholeKilobytes(session.SoundFile());
  ShowFileSize(recording.FileSizeKB);
  transport.RecordingSaved = false;
  transport.OpenedFromFile = false;
  SetTransportButtons(RecordPossible(), true);
  SetPanelControlsEnabled(true);
  MediaPlayer1->SetFileName(session.SoundFile());
  MediaPlayer1->SetNotify(false);
  if (!playback.MediaOpen) playback.MediaOpen = MediaPlayer1->Open();
  playback.TrackLength = MediaPlayer1->Length();
  TrackBar1->setMaximum(playback.TrackLength);
  session.EndSoundRecording();
  Timer1->setEnabled(false);
  SetDownWithTwin(TransparentButton_Record, false);
  if (recording.TimeLimitReached) ShowRecordingWarning(69);
  // What was written before the failure stays and plays; the user is told it was cut short.
  if (recording.SoundWriteFailed) ShowRecordingWarning(93);
}

// ---- The clock ----

void TSKYVANE::Timer1Timer(QObject*) {
  if (transport.Playing)
    UpdatePlaybackClock();
  else
    UpdateRecordingClock();
}

void TSKYVANE::UpdateRecordingClock() {
  const uint32_t seconds = session.Clock().Update() / 1000;
  ShowClock(seconds);
  if (transport.Recording && recording.TimeLimitOn &&
      static_cast<double>(seconds / 60) >= static_cast<double>(transport.RecordTimeLimit)) {
    recording.TimeLimitOn = false;
    Timer1->setEnabled(false);
    recording.TimeLimitReached = true;
    TransparentButton_StopClick(this);
  }
}

// ---- Reports of the capture component ----

void TSKYVANE::CapVideo1CompressBegin(QObject*, uintptr_t, uintptr_t) {
  if (!TransparentButton_Video->Down() || !TransparentButton_Video->isEnabled()) return;
  session.VideoRecordingStarted(recording.RecordingAsExe);
  Timer1->setEnabled(true);
  UpdateRecordingClock();
  SetEnabledWithTwin(TransparentButton_Stop, true);
}

void TSKYVANE::CapVideo1Compress(QObject*, uintptr_t, uintptr_t) { UpdateRecordingClock(); }

void TSKYVANE::EndVideoRecordingControls(bool playEnabled) {
  Timer1->setEnabled(false);
  transport.OpenedFromFile = false;
  SetEnabledWithTwin(TransparentButton_Save, false);
  if (!CapVideo1->QueryDrawCaps()) {
    Panel_Record->hide();
    CapVideo1->show();
    CapVideo1->raise();
  }
  if (TransparentButton_Audio->Down() && TransparentButton_Audio->isEnabled()) {
    Mixer1->SetMonitorWaveIn(false);
    SoundAnimator->setEnabled(false);
    dbmeter1->SetPosition(0);
  }
  SetTransportButtons(RecordPossible(), playEnabled);
  SetDownWithTwin(TransparentButton_Record, false);
}

bool TSKYVANE::LoadAssembledRecording() {
  playback.PlayerReady = false;
  session.SetSizeClass(SizeClassOfLayout());
  const session::LoadedRecording loaded = session.LoadAssembledRecording();
  messagefile::ReportMakeFailure(this, loaded.assembly);
  if (!loaded.held) {
    // The working files stay: the recording can still be saved elsewhere, and the close prompt
    // offers it.
    ShowRecordingWarning(66);
    SetEnabledWithTwin(TransparentButton_Play, false);
    TrackBar1->setEnabled(false);
    return false;
  }
  recording.FileSizeKB = static_cast<double>(session.HeldBytes()->size() >> 10);
  ShowFileSize(recording.FileSizeKB);
  playback.PlayerReady = loaded.playerReady;
  playback.MediaContent = false;
  return true;
}

void TSKYVANE::OpenRecordedAvi() {
  playback.MediaContent = true;
  recording.FileSizeKB = WholeKilobytes(session.CurrentFile());
  ShowFileSize(recording.FileSizeKB);
  CheckMediaDetails(session.CurrentFile(), message.MediaDetails);
  MediaPlayer1->SetFileName(session.CurrentFile());
  MediaPlayer1->SetNotify(false);
  if (!playback.MediaOpen) playback.MediaOpen = MediaPlayer1->Open();
  playback.TrackLength = MediaPlayer1->Length();
  TrackBar1->setMaximum(playback.TrackLength);
  session.EndAviRecording();
}

void TSKYVANE::CapVideo1CompressEnd(QObject*) {
  EndVideoRecordingControls(true);
  if (recording.RecordingAsExe)
    LoadAssembledRecording();
  else
    OpenRecordedAvi();
  SetPanelControlsEnabled(true);
  transport.RecordingSaved = false;
  SetBusyCursor(false);
  // The limit's notice comes once the recording has ended and is held.
  if (recording.TimeLimitReached) ShowRecordingWarning(69);
}

void TSKYVANE::CapVideo1RecordFail(QObject*) {
  EndVideoRecordingControls(false);
  transport.Recording = false;
  ShowRecordingWarning(93);
  // The working files hold every whole picture and sound block written before the disk filled
  // up: that much is kept, plays, and can be saved elsewhere.
  bool held = false;
  if (recording.RecordingAsExe) {
    held = LoadAssembledRecording();
  } else {
    OpenRecordedAvi();
    held = QFileInfo::exists(session.CurrentFile());
  }
  if (held) SetEnabledWithTwin(TransparentButton_Play, true);
  SetPanelControlsEnabled(true);
  transport.RecordingSaved = false;
  SetBusyCursor(false);
}

void TSKYVANE::CapVideo1VideoFormatChanged(QObject*) {
  if (session.DropMessageOfOldFormat()) {
    recording.FileSizeKB = 0;
    recording.SoundBytes = 0;
    ShowFileSize(0);
    Label_Time->setText(QStringLiteral("00:00:00"));
    Label_FileName->clear();
    Label_FileName->setToolTip(QString());
    playback.PlayerReady = false;
    transport.RecordingSaved = true;
    SetEnabledWithTwin(TransparentButton_Save, false);
    SetEnabledWithTwin(TransparentButton_Play, false);
    TrackBar1->setEnabled(false);
  }
  recording.FrameFormatKnown = CapVideo1->PBitmapInfo() != nullptr;
  if (!recording.FrameFormatKnown) return;
  const int width = CapVideo1->PBitmapInfo()->biWidth;
  const int height = CapVideo1->PBitmapInfo()->biHeight;
  int size = shell.VdoSize;
  if (width == 352 && height == 288) {
    size = 1;
  } else if (width == 176 && height == 144) {
    size = 0;
  } else if (width == 640 && height == 480) {
    if (shell.VdoSize == 2 && Controler) Controler->show();
    size = 2;
  }
  const bool sizeChanged = size != shell.VdoSize;
  shell.VdoSize = size;
  // The current page again; the VGA layout keeps the page buttons hidden.
  ApplyVgaControls(shell.VdoSize == 2);
  if (sizeChanged) ApplyLayout();
}

void TSKYVANE::CapVideo1VideoFormatError(QObject*) { ShowRecordingWarning(75); }

void TSKYVANE::CapVideo1FormatNotChange(QObject*) {
  if (shell.VdoSize == 2 && Controler) Controler->show();
}

// ---- Reports of the sound recorder ----

void TSKYVANE::AudeoRecorder1CurrentSize(QObject*, uint32_t RecordSize) {
  recording.SoundBytes = RecordSize;
  recording.FileSizeKB =
      RecordSize + (TransparentButton_Video->Down() ? kVideoAllowanceBytes : kWavHeaderBytes);
  ShowFileSize(recording.FileSizeKB / 1024);
}

void TSKYVANE::AudeoRecorder1Error(QObject*) {
  // A write failed (the disk is full): the recording ends as Stop ends it, keeping what was
  // written; the end tells the user.
  recording.SoundWriteFailed = true;
  if (transport.Recording && AudeoRecorder1->Opened()) TransparentButton_StopClick(this);
}

// ---- Mode and sliders ----

void TSKYVANE::RecordExeClick(QObject*) {
  transport.RecordAsExe = true;
  SetEnabledWithTwin(Slider_Quality, true);
}

void TSKYVANE::RecordAviClick(QObject*) {
  transport.RecordAsExe = false;
  SetEnabledWithTwin(Slider_Quality, false);
}

void TSKYVANE::Slider_FrameRateValueChange(QObject*) {
  const int value = Slider_FrameRate->Value();
  Label_FrameRate->setText(QString::number(value));
  SetHint(Slider_FrameRate, QString::number(value));
  if (recording.CaptureHandle) {
    CapVideo1->SetFrameRate(static_cast<unsigned long>(value));
    SetTwinValue("SliderFrameRate", value);
  }
}

void TSKYVANE::Slider_QualityValueChange(QObject*) {
  const int value = Slider_Quality->Value();
  CapVideo1->Quality(static_cast<uint32_t>(value));
  transport.CompressionQuality = value;
  SetHint(Slider_Quality, QString::number(value) + u'%');
  SetTwinValue("SliderQuality", value);
}

// ---- Levels ----

void TSKYVANE::Mixer1WaveInVolumeChanged(QObject*, long Value) {
  if (Mixer1->MonitorWaveIn()) dbmeter1->SetPosition(static_cast<int>(Value));
}

void TSKYVANE::Mixer1WaveOutVolumeChanged(QObject*, long Value) {
  if (Mixer1->MonitorWaveOut()) dbmeter1->SetPosition(static_cast<int>(Value));
}

}  // namespace app
