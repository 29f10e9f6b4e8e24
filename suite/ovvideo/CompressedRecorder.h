// Writes the two working files of a compressed recording: "ovAviFile.dat" with one frame record
// per H.263 picture (32-bit length counting the 8-byte head, 32-bit time in ms from the start,
// the picture) and, with sound, "ovAudio.dat", a GSM 6.10 WAV from the wave-in device (data
// length at byte 44, blocks from byte 48). A write that fails (a full disk) is remembered; the
// files then hold only complete records and blocks.
#pragma once

#include <QSize>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "h263enc/H263Encoder.h"
#include "ovvideo/Recorder.h"
#include "ovvideo/WorkingFile.h"
#include "ovvideo/WorkingFileNames.h"
#include "platform/Status.h"
#include "waveio/WaveIn.h"

namespace ovvideo {

class CompressedRecorder : public Recorder {
 public:
  static constexpr const char* kVideoFile = kVideoDataFileName;
  static constexpr const char* kAudioFile = kVideoSoundFileName;
  static constexpr uint32_t kAudioRate = 11025;  // Hz, GSM 6.10 mono
  static constexpr uint32_t kFrameHeadBytes = 8;

  struct Settings : RecorderSettings {
    int quality = 70;  // 1..100
  };

  ~CompressedRecorder() override;

  // Creates the files, opens the encoder and starts the sound. A sound device that does not
  // open is a failure (nothing is left running).
  platform::Status start(const Settings& settings);

  // Compresses one picture given as 24-bit bottom-up bits of the recording's size and appends
  // its frame record. `compressedBytes` is the picture's compressed size.
  platform::Status addPicture(const uint8_t* bits, std::size_t length, uint32_t timeMs,
                              uint32_t& compressedBytes) override;

  // True once a write of either file failed.
  bool writeFailed() const override { return writeFailed_.load(); }

  // Stops the sound, completes the WAV header and closes both files.
  platform::Status finish() override;

  QString videoPath() const;
  QString audioPath() const;
  uint32_t pictures() const { return pictures_; }
  int64_t audioBytes() const;

 private:
  void sealNow() override;
  void soundBlock(const uint8_t* data, uint32_t bytes);

  Settings settings_;
  h263enc::H263Encoder encoder_;
  h263enc::H263Encoder::EncodedPicture encoded_;
  std::vector<uint8_t> record_;
  std::mutex videoMutex_;  // guards video_ against the sealing thread
  WorkingFile video_;
  mutable std::mutex audioMutex_;  // guards audio_ against the sound thread
  WorkingFile audio_;
  std::atomic<bool> writeFailed_{false};
  bool sealed_ = false;  // guarded by both mutexes: set under both, read under either
  uint32_t pictures_ = 0;
};

}  // namespace ovvideo
