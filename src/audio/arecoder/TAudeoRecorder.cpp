#include "audio/arecoder/TAudeoRecorder.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QThread>

namespace audio {

TAudeoRecorder::TAudeoRecorder(QObject* owner, outside::RecorderLibrary& library)
    : QObject(owner), library_(library) {}

TAudeoRecorder::~TAudeoRecorder() {
  if (opened_) {
    library_.WavRecorderClose();
    opened_ = false;
  }
  // Reports still queued for this object are dropped with it.
}

bool TAudeoRecorder::Open(const QString& fileName, unsigned long a, unsigned long b) {
  // The library holds one recording at a time and refuses a second; forgetting the first here
  // would leave it running with no way to close it, so a second Open is refused and the first
  // recording stays open.
  if (opened_) return false;
  // The library passes this value back to RecorderCallBack, which turns it into this object.
  library_.WavRecorderSetInstance(reinterpret_cast<unsigned long>(this));
  const QByteArray name = QFile::encodeName(fileName);
  opened_ = library_.WavRecorderOpen(name.constData(), a, b) != 0;
  return opened_;
}

bool TAudeoRecorder::Start() { return library_.WavRecorderStart() != 0; }

bool TAudeoRecorder::Close() {
  if (!opened_) return false;
  library_.WavRecorderClose();
  opened_ = false;
  // The library's thread has ended; hand over the reports it queued before it did.
  if (thread() == QThread::currentThread())
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
  return true;
}

void TAudeoRecorder::report(unsigned int kind, unsigned long size, unsigned long flag) {
  if (thread() == QThread::currentThread()) {
    deliver(kind, size, flag);
    return;
  }
  QMetaObject::invokeMethod(
      this, [this, kind, size, flag] { deliver(kind, size, flag); }, Qt::QueuedConnection);
}

void TAudeoRecorder::deliver(unsigned int kind, unsigned long size, unsigned long flag) {
  if (kind == olvvmad::kRecorderProgress) {
    if (OnCurrentSize) OnCurrentSize(this, static_cast<uint32_t>(size));
  } else if (kind == olvvmad::kRecorderError) {
    if (flag != 0 && OnError) OnError(this);
  }
}

}  // namespace audio

// The program's callback for the audio recorder library; `recorder` is the TAudeoRecorder that
// opened the recording.
void RecorderCallBack(unsigned int kind, unsigned long recorder, unsigned long size,
                      unsigned long flag) {
  auto* target = reinterpret_cast<audio::TAudeoRecorder*>(recorder);
  if (target == nullptr) return;
  if (kind != olvvmad::kRecorderProgress && kind != olvvmad::kRecorderError) return;
  target->report(kind, size, flag);
}
