// The panel's media player: plays a WAV file (PCM or GSM 6.10) through the wave-out device, or
// an AVI file whose pictures it draws on its display widget, timed by the AVI's sound (by the
// clock when it has none). Positions and lengths are milliseconds.
//
// Notifications: setting Notify arms one notification for the next operation. A Play notifies
// when the file has played to its end, or, when a later Pause, Stop, Close or Play supersedes
// it, at that operation. OnNotify always runs on the UI thread.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "platform/Clock.h"

#include <QWidget>

class TMediaPlayer : public QObject {
  Q_OBJECT
 public:
  enum class TMPModes { mpNotReady, mpStopped, mpPlaying, mpRecording, mpSeeking, mpPaused, mpOpen };
  enum class TMPNotifyValues { nvSuccessful, nvSuperseded, nvAborted, nvFailure };
  using NotifyEvent = std::function<void(QObject* Sender)>;

  explicit TMediaPlayer(QObject* parent = nullptr, platform::Clock& clock = platform::systemClock());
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
  void Play();
  void Pause();  // pauses a playback, or resumes a paused one
  void Stop();

  int Position() const;
  void SetPosition(int ms);
  int Length() const;
  TMPModes Mode() const { return mode_; }
  QString Error() const { return error_; }

  NotifyEvent OnNotify;

 private:
  struct Media;
  // Raises the armed notification with the given value (if one is armed).
  void RaiseNotify(TMPNotifyValues value);

  platform::Clock& clock_;
  QString fileName_;
  QPointer<QWidget> display_;
  bool notify_ = false;
  TMPNotifyValues notifyValue_ = TMPNotifyValues::nvSuccessful;
  TMPModes mode_ = TMPModes::mpNotReady;
  QString error_;
  std::unique_ptr<Media> media_;
};
