// The panel's media player: plays a WAV file (PCM or GSM 6.10) through the wave-out device, or
// an AVI file whose pictures it draws on its display widget, timed by the AVI's sound (by the
// clock when it has none). Positions and lengths are milliseconds.
//
// Notifications: setting Notify arms one notification for the next operation. A Play notifies
// when the file has played to its end (nvSuccessful), or, when a later Pause, Stop, Close, Open
// or Play cuts it, at that operation: nvSuperseded when that operation was armed itself, else
// nvAborted; an armed operation that cuts nothing notifies nvSuccessful when it is done (an
// armed Open that fails, nvFailure). Each
// notification is raised after the operation has taken effect, so Mode() already tells the new
// state. OnNotify always runs on the UI thread: every operation is called there, and the end of
// a playback is found by the player's timer, which runs there too.
//
// Threads. The player has none of its own. The wave-out device plays on the sound card's
// thread; the player reads how far it got from the device's queue, and resets and closes the
// device before it frees the buffers it wrote.
#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>
#include <deque>
#include <functional>
#include <memory>

#include "outside/WaveLibrary.h"
#include "platform/Clock.h"
#include "platform/NotifyEvent.h"

namespace player {

class TMediaPlayer : public QObject {
  Q_OBJECT
 public:
  enum class TMPModes {
    mpNotReady,
    mpStopped,
    mpPlaying,
    mpRecording,
    mpSeeking,
    mpPaused,
    mpOpen
  };
  enum class TMPNotifyValues { nvSuccessful, nvSuperseded, nvAborted, nvFailure };

  // How often a playing player looks at its sound and draws the picture due (ms).
  static constexpr uint32_t kTickMs = 10;

  explicit TMediaPlayer(QObject* parent = nullptr,
                        platform::Clock& clock = platform::systemClock());
  ~TMediaPlayer() override;

  QString FileName() const { return fileName_; }
  void SetFileName(const QString& name) { fileName_ = name; }
  QWidget* Display() const { return display_; }
  void SetDisplay(QWidget* display);
  bool Notify() const { return notify_; }
  void SetNotify(bool on) { notify_ = on; }
  TMPNotifyValues NotifyValue() const { return notifyValue_; }

  // Opens FileName; false with Error() when it is missing or not a file this player can play.
  bool Open();
  void Close();
  // Plays from the position (from the start when at the end); resumes a paused playback.
  void Play();
  void Pause();  // pauses a playback, or resumes a paused one
  void Stop();

  int Position() const;
  // Moves the position (clamped to 0..Length); a playing player plays on from there, a paused or
  // stopped one stays so and shows the picture of the new position.
  void SetPosition(int ms);
  int Length() const;
  TMPModes Mode() const { return mode_; }
  QString Error() const { return error_; }

  // What the open file holds: sound, pictures (with their size), and whether the playback now
  // running is timed by the sound device (false: by the clock).
  bool HasSound() const;
  bool HasVideo() const;
  QSize VideoSize() const;
  bool TimedBySound() const { return device_ != nullptr; }

  platform::TNotifyEvent OnNotify;

  // How Open reads an AVI's whole sound, which takes long for a long file: the runner runs
  // `step`, which tells how far it got (0 to 1) through the function it is given, and returns
  // when the step has ended. The step touches nothing but the file and the media being opened,
  // so a runner may run it on another thread. Without a runner it runs on the calling thread.
  using LongStep = std::function<void(const std::function<void(double)>& progress)>;
  std::function<void(const LongStep& step)> RunLongStep;

 private:
  struct Media;
  struct SoundBuffer;
  class VideoDecoder;

  // Takes the armed notification for the operation now starting.
  bool TakeNotify();
  // Ends the pending notification of a Play, if any, for an operation armed or not; the value to
  // raise (if one is due) is returned through `value`.
  bool CutPending(bool armed, TMPNotifyValues& value);
  // Raises a notification with the given value.
  void RaiseNotify(TMPNotifyValues value);
  // An operation that may cut a playing Play: raises what is due once it has taken effect.
  void Finish(bool armed, bool cut, TMPNotifyValues cutValue);

  // Ends any playback and forgets the open file, without notifications.
  void CloseMedia();
  // A run is the sound and clock of one stretch of playing from a position.
  void StartRun(int fromMs);
  void EndRun();  // resets and closes the sound device; the position is kept
  void FillSound();
  void OnTick();
  void ShowPictureAt(int ms);
  int ClockMs() const;
  int SoundMs(bool& allReturned, int& headMs) const;

  platform::Clock& clock_;
  std::unique_ptr<platform::Timer> timer_;
  QString fileName_;
  QPointer<QWidget> display_;
  bool notify_ = false;
  bool pending_ = false;  // a Play's notification waits for its end
  TMPNotifyValues notifyValue_ = TMPNotifyValues::nvSuccessful;
  TMPModes mode_ = TMPModes::mpNotReady;
  QString error_;
  std::unique_ptr<Media> media_;

  // The current run (while playing or paused with a run).
  bool running_ = false;
  int positionMs_ = 0;                        // position while no run exists
  int baseMs_ = 0;                            // where the run started
  uint32_t startTick_ = 0;                    // clock tick at baseMs_ (moved on by pauses)
  uint32_t pausedTick_ = 0;                   // tick when the run was paused
  std::unique_ptr<outside::WaveOut> device_;  // the run's sound device; null: timed by the clock
  size_t nextByte_ = 0;                       // next sound byte to write
  uint64_t framesReturned_ = 0;               // sound frames of the run the device has finished
  std::deque<std::unique_ptr<SoundBuffer>> written_;  // written and not yet counted, in order
};

}  // namespace player
