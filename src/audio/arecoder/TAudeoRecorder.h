// The sound-only recorder component: records a GSM WAV message through the audio recorder
// library and passes the library's progress and failure reports on as events, always on the
// thread the component lives on (the user-interface thread).
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

#include "outside/RecorderLibrary.h"
#include "platform/NotifyEvent.h"

namespace audio {

class TAudeoRecorder : public QObject {
  Q_OBJECT
 public:
  explicit TAudeoRecorder(QObject* owner = nullptr,
                          outside::RecorderLibrary& library = outside::olvvmadLibrary());
  ~TAudeoRecorder() override;  // closes an open recording

  // Prepares a recording into `fileName` (a: wave-in device, b: buffer bytes; the panel passes
  // 0 and 520). Returns `Opened`. While a recording is open a second Open is refused (false)
  // and the open recording is kept.
  bool Open(const QString& fileName, unsigned long a, unsigned long b);
  // Starts the recording; does not look at `Opened`.
  bool Start();
  // Ends an open recording: when it returns the file is complete and every progress report of
  // the recording has reached OnCurrentSize. False, without a library call, when not open.
  bool Close();

  bool Opened() const { return opened_; }

  // Progress: bytes of sound recorded so far.
  std::function<void(QObject* Sender, uint32_t RecordSize)> OnCurrentSize;
  // The library reported a failure.
  platform::TNotifyEvent OnError;

  // A report from the library (RecorderCallBack), on any thread; delivered on this object's
  // thread.
  void report(unsigned int kind, unsigned long size, unsigned long flag);

 private:
  void deliver(unsigned int kind, unsigned long size, unsigned long flag);

  outside::RecorderLibrary& library_;
  bool opened_ = false;
};

}  // namespace audio
