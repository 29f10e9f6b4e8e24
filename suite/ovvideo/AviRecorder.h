// Writes an AVI recording, "ovAVIFile.avi", through libavformat: Motion JPEG pictures at the
// recording's frame rate and, with sound, 16-bit PCM mono at 11025 Hz from the wave-in device.
// All muxing happens on the caller's thread; the sound thread only queues samples. Writes go
// through a working file, so a full disk (or the byte budget) fails the recording.
#pragma once

#include <QSize>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "ovvideo/Recorder.h"
#include "ovvideo/WorkingFile.h"
#include "ovvideo/WorkingFileNames.h"
#include "platform/Status.h"
#include "waveio/WaveIn.h"

namespace ovvideo {

class AviRecorder : public Recorder {
 public:
  static constexpr const char* kFile = kAviFileName;
  static constexpr int kSoundRate = 11025;  // Hz

  using Settings = RecorderSettings;

  AviRecorder();
  ~AviRecorder() override;
  AviRecorder(const AviRecorder&) = delete;
  AviRecorder& operator=(const AviRecorder&) = delete;

  platform::Status start(const Settings& settings);
  // Adds one 24-bit bottom-up picture of the recording's size taken at `timeMs` from the start,
  // and the sound gathered since the last picture. `compressedBytes`: the picture's coded size.
  platform::Status addPicture(const uint8_t* bits, std::size_t length, uint32_t timeMs,
                              uint32_t& compressedBytes) override;
  bool writeFailed() const override { return writeFailed_.load(); }
  // Stops the sound, writes what is left and the AVI index, closes the file.
  platform::Status finish() override;
  QString path() const;

 private:
  struct State;
  void sealNow() override;
  platform::Status writeSound(bool all);
  bool writePacket();
  void release();

  Settings settings_;
  std::unique_ptr<State> s_;
  std::mutex soundMutex_;
  std::vector<int16_t> sound_;  // samples waiting to be written (guarded by soundMutex_)
  std::atomic<bool> writeFailed_{false};
};

}  // namespace ovvideo
