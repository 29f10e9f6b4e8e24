// The panel's local playback: Play, Pause, the playback half of Stop, the position track bar,
// the clock while playing, and the ends of a playback. An AVI and a WAV play through
// MediaPlayer1, a message in memory through myPlayer; the message session reaches both through
// SessionPlayers.
#include <QLabel>

#include "app/TImage.h"
#include "app/vmailmain.h"
#include "audio/dbm/Tdbmeter.h"
#include "audio/mixer/TMixer.h"
#include "capture/capvideo/TCapVideo.h"
#include "controls/TBmpAnimator.h"
#include "controls/TSlider.h"
#include "controls/TTransparentButton.h"
#include "outside/AviInspectLibrary.h"
#include "outside/MediaInfoLibrary.h"
#include "platform/Clock.h"
#include "platform/StringTable.h"
#include "platform/UserInteraction.h"
#include "player/media/TMediaPlayer.h"
#include "player/vmPlayer.h"

namespace app {

namespace {

// String-table ids for ShowPlaybackBox, which loads each one with platform::LoadStr and shows it
// under the caption string.
constexpr int kPlaybackFailed = 67;
constexpr int kNothingToPlay = 71;
constexpr int kCannotDraw = 72;
constexpr int kFormatNotSupported = 78;

// Where Panel_Record goes for an AVI the layout accepts: the capture component's bounds, or
// inset for the half-size picture of the class. False for a size the layout cannot show.
bool AviPlacement(int sizeClass, int width, int height, const QRect& capture, QRect& placement,
                  bool& inset) {
  // One row per AVI frame size the layout accepts; a nonzero left marks the inset placement.
  struct Accepted {
    int sizeClass, width, height, left, top;  // left/top: the inset, 0 for none
  };
  constexpr Accepted kAccepted[] = {
      {2, 640, 480, 0, 0}, {1, 352, 288, 0, 0},  {1, 320, 240, 16, 24},
      {0, 176, 144, 0, 0}, {0, 160, 120, 8, 12},
  };
  // The first row matching class, width and height all at once wins. For example, class 1 with
  // 320x240 gives inset true and the capture bounds with the left edge moved 16 right and the top
  // 24 down, right and bottom kept. A 0x0 size matches no row.
  for (const Accepted& a : kAccepted) {
    if (a.sizeClass != sizeClass || a.width != width || a.height != height) continue;
    inset = a.left != 0;
    placement = capture.adjusted(a.left, a.top, 0, 0);
    return true;
  }
  return false;
}

// Reads a little-endian 32-bit word starting at byte `at`; `at` plus 3 must stay below 96. The
// bytes 10 27 00 00 (hex) give 0x2710, that is 10000.
uint32_t Word32(const std::array<uint8_t, 96>& record, size_t at) {
  return uint32_t(record[at]) | uint32_t(record[at + 1]) << 8 | uint32_t(record[at + 2]) << 16 |
         uint32_t(record[at + 3]) << 24;
}

}  // namespace

using session::MessageKind;

// The panel's players as the message session sees them.
class TSKYVANE::SessionPlayers : public session::MessagePlayers {
 public:
  // Holds a reference to the panel, so the panel must outlive it.
  explicit SessionPlayers(TSKYVANE& panel) : panel_(panel) {}
  int LoadMessage(std::shared_ptr<const QByteArray> stream, int headerOffset,
                  QSize frame) override {
    // The frame size reaches myPlayer before the stream is analysed; AnalysisFile's result is
    // returned unchanged.
    panel_.myPlayer->SetFormat(frame.width(), frame.height());
    return panel_.myPlayer->AnalysisFile(std::move(stream), headerOffset);
  }
  void UnloadMessage() override { panel_.myPlayer->Unload(); }
  void ReleaseMedia() override { panel_.ReleaseMediaPlayer(); }

 private:
  TSKYVANE& panel_;
};

std::unique_ptr<session::MessagePlayers> TSKYVANE::MakeSessionPlayers(TSKYVANE& panel) {
  return std::make_unique<SessionPlayers>(panel);
}

bool TSKYVANE::PlaysThroughMediaPlayer() const {
  return session.Kind() == MessageKind::Avi || session.Kind() == MessageKind::Sound;
}

void TSKYVANE::ShowPlaybackBox(int id, unsigned icon) {
  platform::userInteraction().messageBox(BoxOwner(), platform::LoadStr(id),
                                         platform::LoadStr(platform::IDS_CAPTION),
                                         platform::MB_OK | icon);
}

// Opens `file` in MediaPlayer1 (again when asked, or when what it holds is gone); false after
// telling the user when it cannot be played.
bool TSKYVANE::OpenInMediaPlayer(const QString& file, bool reopen) {
  // Notification goes off before any Close or Open, so those steps raise no MediaPlayer1Notify;
  // callers turn it back on just before Play.
  MediaPlayer1->SetFileName(file);
  MediaPlayer1->SetNotify(false);
  // An open player is closed first, so a reopen starts from a fresh Open. The file name is set
  // even when nothing reopens.
  if (!playback.MediaOpen || reopen ||
      MediaPlayer1->Mode() == player::TMediaPlayer::TMPModes::mpNotReady) {
    if (playback.MediaOpen) MediaPlayer1->Close();
    playback.MediaOpen = MediaPlayer1->Open();
    if (!playback.MediaOpen) {
      ShowPlaybackBox(kPlaybackFailed, 0);
      return false;
    }
  }
  // The track bar's range follows the opened media's length, in the units MediaPlayer1->Position
  // reports.
  playback.TrackLength = MediaPlayer1->Length();
  TrackBar1->setMaximum(playback.TrackLength);
  return true;
}

// Each early return leaves the panel untouched; past them, every failing case goes through
// AbortPlayback to undo the state set just below.
void TSKYVANE::TransparentButton_PlayClick(QObject*) {
  if (session.CurrentFile().isEmpty()) return;
  if (!session.HoldsPlayable()) return;
  if (transport.Playing) return;

  ShowClock(0);
  transport.Playing = true;
  SetDownWithTwin(TransparentButton_Play, true);
  SetEnabledWithTwin(TransparentButton_Record, false);
  session.Clock().Start();
  Timer1->setEnabled(true);
  SetPanelControlsEnabled(false);

  switch (session.Kind()) {
    case MessageKind::Avi: {
      Mixer1->SetMonitorWaveOut(true);
      if (!OpenInMediaPlayer(session.CurrentFile(), false)) {
        AbortPlayback();
        return;
      }
      // CheckAviFormat fills in width, then height; if it leaves them 0, AviPlacement refuses and
      // the user gets the format warning.
      int32_t size[2] = {0, 0};
      CheckAviFormat(session.CurrentFile().toLocal8Bit().constData(), size);
      QRect placement;
      bool inset = false;
      if (!AviPlacement(shell.VdoSize, size[0], size[1], CapVideo1->geometry(), placement, inset)) {
        ShowPlaybackBox(kFormatNotSupported, platform::MB_ICONWARNING);
        AbortPlayback();
        return;
      }
      // Remembered so that EndPlayback and a later message playback put Panel_Record back on the
      // capture bounds.
      playback.AviInset = inset;
      if (inset) Panel_Record->setGeometry(placement);
      MediaPlayer1->SetDisplay(Panel_Record);
      CapVideo1->hide();
      myPlayer->hide();
      ImageAudio->hide();
      Panel_Record->show();
      Panel_Record->raise();
      CapVideo1->SetFrameRate(0);
      CapVideo1->SetDisableRedraw(true);
      MediaPlayer1->SetNotify(true);
      MediaPlayer1->Play();
      break;
    }
    case MessageKind::Message: {
      if (!session.HeldBytes()) {
        AbortPlayback();
        return;
      }
      playback.PlayerDCTaken = true;
      const int result = myPlayer->Init(myPlayer);
      // The track runs over frame indexes 0..FrameCount-1, so 250 frames give a maximum of 249.
      // When that comes to 0 (a one-frame message), the maximum is 100 instead.
      playback.TrackLength = myPlayer->FrameCount - 1 != 0 ? myPlayer->FrameCount - 1 : 100;
      TrackBar1->setMaximum(playback.TrackLength);
      // Init's result is checked after the track bar is set; -2 and -3 each have their own box,
      // and any other result goes on to play.
      if (result == -2 || result == -3) {
        ShowPlaybackBox(result == -2 ? kNothingToPlay : kCannotDraw, platform::MB_ICONWARNING);
        AbortPlayback();
        return;
      }
      if (playback.AviInset) Panel_Record->setGeometry(CapVideo1->geometry());
      CapVideo1->hide();
      Panel_Record->hide();
      myPlayer->show();
      myPlayer->raise();
      CapVideo1->SetFrameRate(0);
      CapVideo1->SetDisableRedraw(true);
      myPlayer->repaint();
      // Sound is monitored only when the message carries an audio part, with both its offset and
      // its length nonzero.
      if (myPlayer->AudioOffset != 0 && myPlayer->AudioLength != 0) Mixer1->SetMonitorWaveOut(true);
      myPlayer->Play();
      Label_CaptureFrameRate->setText(QStringLiteral("0000"));
      break;
    }
    case MessageKind::Sound:
      Mixer1->SetMonitorWaveOut(true);
      // A sound played before is closed and opened again, so it plays from its start.
      if (!OpenInMediaPlayer(session.SoundFile(), true)) {
        AbortPlayback();
        return;
      }
      MediaPlayer1->SetNotify(true);
      MediaPlayer1->Play();
      break;
    // No playable kind: the state set above is undone here directly, and Pause and Stop stay as
    // they were.
    case MessageKind::None:
      SetEnabledWithTwin(TransparentButton_Play, false);
      SetDownWithTwin(TransparentButton_Play, false);
      SetEnabledWithTwin(TransparentButton_Record, true);
      TrackBar1->setEnabled(false);
      Timer1->setEnabled(false);
      SetPanelControlsEnabled(true);
      transport.Playing = false;
      return;
  }
  // Reached only after a start that succeeded, since the None case and every failure return
  // earlier.
  SetEnabledWithTwin(TransparentButton_Pause, true);
  SetEnabledWithTwin(TransparentButton_Stop, true);
}

void TSKYVANE::TransparentButton_PauseClick(QObject*) {
  // Blocks Pause while TrackBar1MouseUp is seeking myPlayer to a new frame.
  if (playback.SeekInProgress) return;
  const MessageKind kind = session.Kind();
  if (kind == MessageKind::None) return EndUnplayablePlayback();
  // The button's new state is the reverse of its old one; Stop is usable only while not paused.
  const bool paused = !TransparentButton_Pause->Down();
  SetDownWithTwin(TransparentButton_Pause, paused);
  SetEnabledWithTwin(TransparentButton_Stop, !paused);
  if (paused) {
    SoundAnimator->setEnabled(false);
    Timer1->setEnabled(false);
    session.Clock().Pause();
    if (kind == MessageKind::Message) {
      myPlayer->Pause();
    } else {
      // Notification goes off first, so the pause raises no end of playback.
      MediaPlayer1->SetNotify(false);
      MediaPlayer1->Pause();
    }
    return;
  }
  session.Clock().Resume();
  Timer1->setEnabled(true);
  if (kind == MessageKind::Message) {
    myPlayer->Play();
  } else {
    // The resumed playback notifies at its end, which ends the panel's playback.
    MediaPlayer1->SetNotify(true);
    MediaPlayer1->Play();
  }
}

void TSKYVANE::StopPlayback() {
  // A message ends at once here; a media-player playback ends through the notification its Stop
  // raises, which MediaPlayer1Notify handles.
  if (session.Kind() == MessageKind::Message && session.HeldBytes()) {
    myPlayer->Stop();
    EndPlayback();
  } else if (!session.SoundFile().isEmpty() || !session.RecordedAvi().isEmpty()) {
    // The notification of the stop ends the playback.
    MediaPlayer1->SetNotify(true);
    MediaPlayer1->Stop();
  } else {
    EndUnplayablePlayback();
  }
}

// The failure box comes up even when nothing plays; only a running playback is then ended.
void TSKYVANE::EndUnplayablePlayback() {
  ShowPlaybackBox(kPlaybackFailed, 0);
  SetDownWithTwin(TransparentButton_Pause, false);
  if (!transport.Playing) return;
  // The recording went while it played: the message player lets go of what it still plays.
  if (!session.HeldBytes()) myPlayer->Unload();
  EndPlayback();
}

void TSKYVANE::MediaPlayer1Notify(QObject*) {
  // A paused player's notifications are ignored, so a pause never ends the panel's playback.
  if (MediaPlayer1->Mode() == player::TMediaPlayer::TMPModes::mpPaused) return;
  // Set by a press on the track bar: one notification, raised by that press's own pause, is
  // swallowed.
  if (playback.IgnoreNextNotify) {
    playback.IgnoreNextNotify = false;
    return;
  }
  // Only a running AVI or sound playback is wound back to its start and ended; the button and
  // panel resets below apply to every notification that gets this far.
  if (PlaysThroughMediaPlayer() && transport.Playing) {
    MediaPlayer1->SetNotify(false);
    MediaPlayer1->SetPosition(0);
    Mixer1->SetMonitorWaveOut(false);
    SoundAnimator->setEnabled(false);
    dbmeter1->SetPosition(0);
    SetEnabledWithTwin(TransparentButton_Save, true);
    Timer1->setEnabled(false);
    EndPlayback();
  }
  SetTransportButtons(transport.VideoOn || transport.AudioOn, true);
  SetPanelControlsEnabled(true);
  transport.Playing = false;
  SetDownWithTwin(TransparentButton_Play, false);
}

void TSKYVANE::myPlayerPlayEnd(QObject*) { EndPlayback(); }

void TSKYVANE::myPlayeroldPlayEnd(QObject*) { EndPlayback(); }

void TSKYVANE::myPlayerUpdatePos(QObject*) {}  // the clock timer reads the position

// The shared end of every playback: the transport buttons, panel controls, capture picture and
// meters return to their recording state.
void TSKYVANE::EndPlayback() {
  SetTransportButtons(transport.VideoOn || transport.AudioOn, true);
  SetPanelControlsEnabled(true);
  transport.Playing = false;
  SetDownWithTwin(TransparentButton_Play, false);
  Timer1->setEnabled(false);
  if (playback.MediaContent && playback.AviInset) Panel_Record->setGeometry(CapVideo1->geometry());
  playback.PlayerDCTaken = false;
  // The capture component gets the slider's frame rate back; Play set it to 0 and turned its
  // redraw off.
  CapVideo1->SetFrameRate(static_cast<unsigned long>(Slider_FrameRate->Value()));
  CapVideo1->SetDisableRedraw(false);
  if (!transport.VideoOn && transport.AudioOn) {
    Panel_Record->hide();
    CapVideo1->hide();
    ImageAudio->show();
    ImageAudio->raise();
  } else {
    CapVideo1->show();
    CapVideo1->raise();
    ImageAudio->hide();
  }
  myPlayer->hide();
  TrackBar1->setValue(0);
  ShowClock(0);
  TrackBar1->setEnabled(false);
  Mixer1->SetMonitorWaveOut(false);
  SoundAnimator->setEnabled(false);
  dbmeter1->SetPosition(0);  // the meter rests once nothing plays
}

// Undoes only what TransparentButton_PlayClick set before failing; unlike EndPlayback, it leaves
// the track bar, clock and pictures alone.
void TSKYVANE::AbortPlayback() {
  transport.Playing = false;
  SetDownWithTwin(TransparentButton_Play, false);
  SetEnabledWithTwin(TransparentButton_Record, true);
  Timer1->setEnabled(false);
  SetPanelControlsEnabled(true);
  // A refused start leaves nothing of the playback behind.
  Mixer1->SetMonitorWaveOut(false);
  playback.PlayerDCTaken = false;
}

void TSKYVANE::UpdatePlaybackClock() {
  session.Clock().Update();
  switch (session.Kind()) {
    case MessageKind::Message:
      // A message shows its frame index on the track bar and its TargetTime divided by 1000 on the
      // clock.
      TrackBar1->setValue(myPlayer->VideoFrameIndex());
      ShowClock(myPlayer->TargetTime.load() / 1000);
      break;
    case MessageKind::Avi: {
      const int position = MediaPlayer1->Position();
      TrackBar1->setValue(position);
      // The clock factor is read from the AVI's stored media details at a fixed offset.
      const uint64_t factor = Word32(message.MediaDetails, wexlo::MediaRecord::kClockFactor);
      // Widened to 64 bits so that position times factor cannot overflow; negative positions count
      // as 0. Position 500 with factor 2000 gives 1000000 / 1000000, which is 1.
      ShowClock(static_cast<uint32_t>(uint64_t(std::max(position, 0)) * factor / 1000000));
      break;
    }
    case MessageKind::Sound:
      TrackBar1->setValue(MediaPlayer1->Position());
      // Reads back the value just set on the track bar, so position 65000 shows 65.
      ShowClock(static_cast<uint32_t>(std::max(TrackBar1->Value(), 0) / 1000));
      break;
    case MessageKind::None:
      break;
  }
}

void TSKYVANE::TrackBar1ValueChange(QObject*) {
  SetHint(TrackBar1, QString::number(TrackBar1->Value()));
}

// Only a running playback is held. The flag is set even when the player is already paused, so
// MouseUp still seeks.
void TSKYVANE::TrackBar1MouseDown(QObject*) {
  if (!transport.Playing) return;
  playback.IgnoreNextNotify = true;
  if (PlaysThroughMediaPlayer()) {
    // Pauses only a player that is actually playing, with notification off so the pause raises
    // nothing.
    if (MediaPlayer1->Mode() == player::TMediaPlayer::TMPModes::mpPlaying) {
      Timer1->setEnabled(false);
      MediaPlayer1->SetNotify(false);
      MediaPlayer1->Pause();
    }
  } else if (!myPlayer->Paused) {
    Timer1->setEnabled(false);
    myPlayer->Pause();
  }
}

void TSKYVANE::TrackBar1MouseUp(QObject*) {
  // Only a press that TrackBar1MouseDown accepted leads to a seek.
  if (!playback.IgnoreNextNotify) return;
  // The press is over: what it held back was its own pause's notification, and the playback's
  // end must come through.
  playback.IgnoreNextNotify = false;
  // Playback resumes after the seek unless the Pause button is down; in that case it stays paused
  // at the new position.
  const bool pauseDown = TransparentButton_Pause->Down();
  if (PlaysThroughMediaPlayer()) {
    MediaPlayer1->SetPosition(TrackBar1->Value());
    if (!pauseDown) {
      Timer1->setEnabled(true);
      MediaPlayer1->SetNotify(true);
      MediaPlayer1->Play();
    }
  } else {
    // The flag keeps TransparentButton_PauseClick out while the frame index changes.
    playback.SeekInProgress = true;
    myPlayer->SetVideoFrameIndex(TrackBar1->Value());
    playback.SeekInProgress = false;
    if (!pauseDown) {
      Timer1->setEnabled(true);
      myPlayer->Play();
    }
  }
}

}  // namespace app
