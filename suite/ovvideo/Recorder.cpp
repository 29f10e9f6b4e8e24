/*
 * Holds the steps every recorder shares around its start and finish: opening the sound input,
 * flagging the working files with a marker, and arranging for a signal to seal them. A start ends
 * with markStarted, while finish uses stopSealing and endRunning and ends with markStopped, so the
 * marker goes from recording to stopped.
 */
#include "ovvideo/Recorder.h"

#include <QDateTime>

#include "platform/SizeClass.h"
#include "workfiles/SealOnSignal.h"

namespace ovvideo {

bool Recorder::startSound(const waveio::WaveFormat& format, waveio::WaveIn::BlockHandler handler,
                          uint32_t blockBytes) {
  const waveio::WaveResult opened =
      waveio::WaveIn::open(waveIn_, waveio::WAVE_MAPPER, format, std::move(handler), blockBytes);
  if (opened == waveio::WaveResult::Ok && waveIn_->start() == waveio::WaveResult::Ok) return true;
  // Dropping the device on either failure leaves nothing open for endRunning to stop.
  waveIn_.reset();
  return false;
}

bool Recorder::endRunning() {
  if (!running_) return false;
  running_ = false;
  if (waveIn_) {
    waveIn_->stop();
    waveIn_->close();
    waveIn_.reset();
  }
  return true;
}

platform::Status Recorder::markStarted(workfiles::RecordingKind kind,
                                       const RecorderSettings& settings) {
  workfiles::RecordingMarker marker;
  marker.kind = kind;
  const std::optional<platform::SizeClass> sizeClass =
      platform::ClassOfPicture(settings.size.width(), settings.size.height());
  // -1 when the picture size belongs to no size class.
  marker.sizeClass = sizeClass ? static_cast<int>(*sizeClass) : -1;
  marker.pictureSize = settings.size;
  marker.sound = settings.audio;
  marker.started = QDateTime::currentDateTimeUtc();
  marker.state = workfiles::RecordingState::Recording;
  // On failure nothing else changes: markerFolder_ stays empty, so a later markStopped does
  // nothing.
  if (platform::Status s = workfiles::WriteMarker(settings.folder, marker); !s) return s;
  markerFolder_ = settings.folder;
  workfiles::SealOnSignal::install();
  // Captured by value, so the seal handler does not depend on markerFolder_, which markStopped
  // clears.
  const QString folder = markerFolder_;
  sealId_ = workfiles::SealOnSignal::add([this, folder] {
    sealNow();
    // The marker is the last word: the files are whole when it says sealed.
    (void)workfiles::MarkState(folder, workfiles::RecordingState::Sealed);
  });
  return platform::Status::success();
}

void Recorder::stopSealing() {
  // 0 means no handler is registered, so a second call does nothing.
  if (sealId_ == 0) return;
  workfiles::SealOnSignal::remove(sealId_);
  sealId_ = 0;
}

platform::Status Recorder::markStopped() {
  if (markerFolder_.isEmpty()) return platform::Status::success();
  // Clearing the folder makes a repeated call a no-op that returns success.
  const QString folder = std::exchange(markerFolder_, QString());
  return workfiles::MarkState(folder, workfiles::RecordingState::Stopped);
}

}  // namespace ovvideo
