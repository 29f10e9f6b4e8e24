// What the compressed and the AVI recording have in common: their settings, the sound they take
// from the wave-in device, and what the capture window asks of a running one. A recorder is
// running from a successful start() until finish().
#pragma once

#include <QSize>
#include <QString>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "ovvideo/WorkingFile.h"
#include "platform/Status.h"
#include "waveio/WaveIn.h"
#include "workfiles/RecordingMarker.h"

namespace ovvideo {

struct RecorderSettings {
  QString folder;                    // where the files go (with or without '/')
  QSize size;                        // picture size of the recording
  int frameRate = 15;                // pictures per second
  bool audio = true;                 // record the sound too
  std::shared_ptr<DiskSpace> space;  // null: no budget
  // How often the working files are forced to the disk (WorkingFile::setSyncInterval).
  std::chrono::milliseconds syncInterval = WorkingFile::kDefaultSyncInterval;
};

class Recorder {
 public:
  virtual ~Recorder() = default;

  // Adds one 24-bit bottom-up picture of the recording's size taken at `timeMs` from the start;
  // `compressedBytes` is set to the picture's coded size.
  virtual platform::Status addPicture(const uint8_t* bits, std::size_t length, uint32_t timeMs,
                                      uint32_t& compressedBytes) = 0;
  // Stops the sound and completes and closes the files; nothing when not running.
  virtual platform::Status finish() = 0;

  // True once a write failed (a full disk or the byte budget).
  virtual bool writeFailed() const = 0;
  bool running() const { return running_; }

 protected:
  // Opens the default wave-in device in `format` and starts it, its blocks going to `handler` on
  // the device's thread. False, with no device left open, when it does not open or start.
  bool startSound(const waveio::WaveFormat& format, waveio::WaveIn::BlockHandler handler,
                  uint32_t blockBytes);
  // The start of every finish(): false when the recorder was not running; otherwise it is no
  // longer running and its sound has stopped, so no handler call comes after this.
  bool endRunning();

  // Marks the working files as a running recording of `kind` (the marker beside them) and
  // registers sealNow() to run on SIGTERM and SIGHUP. Called last in a successful start.
  platform::Status markStarted(workfiles::RecordingKind kind, const RecorderSettings& settings);
  // The first step of finish(): from here on a signal no longer seals this recording.
  void stopSealing();
  // The last step of finish(): the marker says the recording stopped.
  platform::Status markStopped();
  // Cuts the files to their last whole record and writes their lengths, taking the writers'
  // locks; no write lands after it. Runs on the sealing thread.
  virtual void sealNow() = 0;

  static constexpr const char* kSoundDoesNotRecord = "The sound input device does not record.";

  bool running_ = false;

 private:
  std::unique_ptr<waveio::WaveIn> waveIn_;
  QString markerFolder_;  // empty while no marker is written
  int sealId_ = 0;
};

}  // namespace ovvideo
