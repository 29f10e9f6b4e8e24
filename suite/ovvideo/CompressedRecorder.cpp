/*
 * Runs one compressed recording. start() opens the encoder, the video file and, with sound, the
 * WAV file with a zero-length header and the sound input. addPicture() encodes on the caller's
 * thread and appends under videoMutex_, while soundBlock() appends on the sound thread under
 * audioMutex_. sealNow() stops both from writing and fixes the WAV length; finish() writes the
 * final header and closes everything. writeFailed_ is shared by both threads.
 */
#include "ovvideo/CompressedRecorder.h"

#include <QDir>
#include <algorithm>
#include <cstring>

#include "gsm610/Gsm610.h"
#include "platform/LittleEndian.h"

namespace ovvideo {

// Closes the files of a recording that was never finished.
CompressedRecorder::~CompressedRecorder() {
  if (running_) finish();
}

QString CompressedRecorder::videoPath() const {
  return QDir(settings_.folder).filePath(kVideoFile);
}
QString CompressedRecorder::audioPath() const {
  return QDir(settings_.folder).filePath(kAudioFile);
}

int64_t CompressedRecorder::audioBytes() const {
  std::lock_guard<std::mutex> lock(audioMutex_);
  // Counts only sound data after the WAV header; 0 without a sound file.
  return audio_.isOpen() ? audio_.size() - static_cast<int64_t>(gsm610::Gsm610Wav::kHeaderBytes)
                         : 0;
}

platform::Status CompressedRecorder::start(const Settings& settings) {
  if (running_) return platform::Status::failure("A recording is already running.");
  settings_ = settings;
  writeFailed_ = false;
  sealed_ = false;
  pictures_ = 0;
  h263enc::H263Encoder::Settings encoding;
  encoding.width = settings.size.width();
  encoding.height = settings.size.height();
  encoding.frameRate = std::clamp(settings.frameRate, 1, 60);
  encoding.quality = settings.quality;
  if (platform::Status s = encoder_.open(encoding); !s) return s;
  video_.setSyncInterval(settings.syncInterval);
  audio_.setSyncInterval(settings.syncInterval);
  // From here each failure closes, in reverse order, what was opened before it.
  if (platform::Status s = video_.open(videoPath(), settings.space); !s) {
    encoder_.close();
    return s;
  }
  if (settings.audio) {
    {
      std::lock_guard<std::mutex> lock(audioMutex_);
      platform::Status s = audio_.open(audioPath(), settings.space);
      if (s) {
        // The length is written as 0 for now; sealNow() and finish() overwrite it with the real
        // one.
        const std::vector<uint8_t> header = gsm610::Gsm610Wav::header(kAudioRate, 0);
        s = audio_.append(header.data(), header.size());
      }
      if (!s) {
        audio_.close();
        video_.close();
        encoder_.close();
        return s;
      }
    }
    const bool sound = startSound(
        waveio::WaveFormat::gsm610(kAudioRate),
        [this](const uint8_t* data, uint32_t bytes) { soundBlock(data, bytes); },
        gsm610::kBlockBytes);
    if (!sound) {
      std::lock_guard<std::mutex> lock(audioMutex_);
      audio_.close();
      video_.close();
      encoder_.close();
      return platform::Status::failure(kSoundDoesNotRecord);
    }
  }
  // Set before markStarted, so that a failure there can go through finish() to close all that was
  // opened.
  running_ = true;
  if (platform::Status s = markStarted(workfiles::RecordingKind::Message, settings); !s) {
    finish();
    return s;
  }
  return platform::Status::success();
}

void CompressedRecorder::sealNow() {
  // Both mutexes are taken together, so neither writer can append while the seal is made. The
  // header write's result is ignored.
  std::scoped_lock lock(videoMutex_, audioMutex_);
  sealed_ = true;
  // The video file holds whole records only; the sound file's header learns its length.
  if (audio_.isOpen()) {
    const int64_t data = audio_.size() - static_cast<int64_t>(gsm610::Gsm610Wav::kHeaderBytes);
    const std::vector<uint8_t> header =
        gsm610::Gsm610Wav::header(kAudioRate, static_cast<uint32_t>(std::max<int64_t>(0, data)));
    (void)audio_.overwrite(0, header.data(), header.size());
  }
}

void CompressedRecorder::soundBlock(const uint8_t* data, uint32_t bytes) {
  std::lock_guard<std::mutex> lock(audioMutex_);
  // After sealing or a failed write, sound blocks are dropped.
  if (sealed_ || writeFailed_ || !audio_.isOpen()) return;
  if (!audio_.append(data, bytes)) writeFailed_ = true;
}

platform::Status CompressedRecorder::addPicture(const uint8_t* bits, std::size_t length,
                                                uint32_t timeMs, uint32_t& compressedBytes) {
  compressedBytes = 0;
  if (!running_) return platform::Status::failure("No recording is running.");
  if (writeFailed_) return platform::Status::failure("Disk full.");
  // Encoding and building the record happen outside the lock; only the append holds videoMutex_.
  if (platform::Status s = encoder_.encodeBgr(bits, length, timeMs, encoded_); !s) return s;
  // The length counts the 8-byte head: 1200 encoded bytes give a record and length field of 1208,
  // with the time at byte 4 and the picture from byte 8.
  const uint32_t recordLength = kFrameHeadBytes + static_cast<uint32_t>(encoded_.data.size());
  record_.resize(recordLength);
  platform::PutLe32(record_.data(), recordLength);
  platform::PutLe32(record_.data() + 4, timeMs);
  std::memcpy(record_.data() + kFrameHeadBytes, encoded_.data.data(), encoded_.data.size());
  {
    std::lock_guard<std::mutex> lock(videoMutex_);
    if (sealed_) return platform::Status::failure("The recording was sealed.");
    if (platform::Status s = video_.append(record_.data(), record_.size()); !s) {
      // Remembered, so the next picture fails at once and the capture window ends the recording.
      writeFailed_ = true;
      return s;
    }
  }
  compressedBytes = static_cast<uint32_t>(encoded_.data.size());
  ++pictures_;
  return platform::Status::success();
}

platform::Status CompressedRecorder::finish() {
  stopSealing();
  // A second call, or one after the recording ended, does nothing and succeeds.
  if (!endRunning()) return platform::Status::success();
  platform::Status result = platform::Status::success();
  {
    std::lock_guard<std::mutex> lock(audioMutex_);
    if (audio_.isOpen()) {
      const int64_t data = audio_.size() - static_cast<int64_t>(gsm610::Gsm610Wav::kHeaderBytes);
      const std::vector<uint8_t> header =
          gsm610::Gsm610Wav::header(kAudioRate, static_cast<uint32_t>(std::max<int64_t>(0, data)));
      platform::Status s = audio_.overwrite(0, header.data(), header.size());
      platform::Status c = audio_.close();
      // The first error wins, in this order: header write, sound close, video close, markStopped.
      // The encoder is closed regardless.
      if (!s)
        result = s;
      else if (!c)
        result = c;
    }
  }
  platform::Status c = video_.close();
  if (result && !c) result = c;
  encoder_.close();
  if (platform::Status m = markStopped(); result && !m) result = m;
  return result;
}

}  // namespace ovvideo
