/*
 * Records GSM 6.10 blocks from a wave-in device into a WAV file. open() opens the device, creates
 * the file with a zero-length header, writes a recording marker and registers a seal run on
 * signals. The device's thread then calls write() for each buffer, which appends it and reports
 * the running byte count. close() removes the seal, closes the device, rewrites the header for the
 * bytes written and marks the recording stopped. mutex_ keeps write, sealNow and close off the
 * file at the same time; once sealed or failed, nothing more is appended.
 */
#include "olvvmad/WavRecorder.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include <algorithm>
#include <utility>
#include <limits>

#include "gsm610/Gsm610.h"
#include "olvvmad/OlvVmad.h"
#include "workfiles/KillPoint.h"
#include "workfiles/RecordingMarker.h"
#include "workfiles/SealOnSignal.h"

namespace olvvmad {

namespace {
// The data length field holds 32 bits; a recording stops growing before it would overflow it
// (about 22 days of sound).
constexpr uint64_t kMaxDataBytes =
    (std::numeric_limits<uint32_t>::max() - gsm610::Gsm610Wav::kHeaderBytes) / gsm610::kBlockBytes *
    gsm610::kBlockBytes;
}  // namespace

WavRecorder::WavRecorder(unsigned long instance, Report report)
    : instance_(instance), report_(report) {}

WavRecorder::~WavRecorder() { close(); }

uint32_t WavRecorder::bufferBytesFor(unsigned long requested) {
  // 0 chooses 8 blocks, that is 520 bytes.
  if (requested == 0) return 8 * gsm610::kBlockBytes;
  // For example, 100 bytes gives 1 block (65 bytes), and 1000000 bytes is capped at 1000 blocks
  // (65000 bytes).
  const unsigned long blocks = std::clamp<unsigned long>(requested / gsm610::kBlockBytes, 1, 1000);
  return static_cast<uint32_t>(blocks * gsm610::kBlockBytes);
}

bool WavRecorder::open(const QString& path, uint32_t device, uint32_t bufferBytes) {
  if (file_ != nullptr || path.isEmpty()) return false;
  // The device first, so that a missing input leaves no file behind.
  std::unique_ptr<waveio::WaveIn> in;
  const waveio::WaveResult rc = waveio::WaveIn::open(
      in, device, waveio::WaveFormat::gsm610(kSamplesPerSec),
      [this](const uint8_t* data, uint32_t bytes) { write(data, bytes); }, bufferBytes);
  if (rc != waveio::WaveResult::Ok) return false;
  // "wb" creates the file or empties an existing one.
  std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
  if (file == nullptr) return false;
  // Unbuffered: a block counts as recorded only once the system has taken all of it, so the
  // data length in the header never covers bytes that did not reach the file.
  std::setvbuf(file, nullptr, _IONBF, 0);
  uint8_t header[gsm610::Gsm610Wav::kHeaderBytes];
  // Written with a data length of 0 for now; writeHeader rewrites it later with the real length.
  gsm610::Gsm610Wav::writeHeader(header, kSamplesPerSec, 0);
  if (std::fwrite(header, 1, sizeof header, file) != sizeof header) {
    std::fclose(file);
    return false;
  }
  workfiles::RecordingMarker marker;
  marker.kind = workfiles::RecordingKind::Sound;
  marker.started = QDateTime::currentDateTimeUtc();
  if (!workfiles::WriteMarker(QFileInfo(path).absolutePath(), marker)) {
    std::fclose(file);
    return false;
  }
  {
    // file_ is published under the lock because sealNow may read it from the sealing thread.
    std::lock_guard<std::mutex> lock(mutex_);
    file_ = file;
    sealed_ = false;
  }
  path_ = path;
  blocks_ = 0;
  in_ = std::move(in);
  dataBytes_ = 0;
  failed_ = false;
  workfiles::SealOnSignal::install();
  // Registered last, once file_ and path_ are set, since sealNow may run from here on.
  sealId_ = workfiles::SealOnSignal::add([this] { sealNow(); });
  return true;
}

bool WavRecorder::writeHeader() {
  uint8_t header[gsm610::Gsm610Wav::kHeaderBytes];
  gsm610::Gsm610Wav::writeHeader(header, kSamplesPerSec, static_cast<uint32_t>(dataBytes_));
  // The stream is flushed first so that no buffered byte lands after the header. pwrite leaves the
  // file offset alone, so later fwrite calls still append at the end.
  return std::fflush(file_) == 0 &&
         ::pwrite(fileno(file_), header, sizeof header, 0) == static_cast<ssize_t>(sizeof header);
}

void WavRecorder::sealNow() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (file_ == nullptr) return;
  // sealed_ is set before the header is written, so write() appends nothing beyond the length the
  // header records.
  sealed_ = true;
  (void)writeHeader();
  (void)workfiles::MarkState(QFileInfo(path_).absolutePath(), workfiles::RecordingState::Sealed);
}

bool WavRecorder::start() { return in_ != nullptr && in_->start() == waveio::WaveResult::Ok; }

void WavRecorder::write(const uint8_t* data, uint32_t bytes) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (failed_ || sealed_ || file_ == nullptr) return;
  // The sum is 64-bit, so it cannot wrap before the limit check.
  const uint64_t total = dataBytes_ + bytes;
  // The count advances before the write, so the kill hook sees this buffer's number.
  ++blocks_;
  if (total <= kMaxDataBytes) {
    workfiles::KillPoint::midPiece(
        path_, blocks_, fileno(file_),
        static_cast<int64_t>(gsm610::Gsm610Wav::kHeaderBytes + dataBytes_), data, bytes);
  }
  // Reaching the limit and a short write are both failures. dataBytes_ keeps only the fully
  // written bytes, so the header never counts this buffer.
  if (total > kMaxDataBytes || std::fwrite(data, 1, bytes, file_) != bytes) {
    // The mutex is released before the error report, so the callback runs without it.
    lock.unlock();
    failed_ = true;
    if (report_)
      report_(kRecorderError, instance_, static_cast<unsigned long>(dataBytes_), kWriteFailed);
    return;
  }
  // The count advances only after the whole buffer has been written.
  dataBytes_ = total;
  workfiles::KillPoint::afterPiece(path_, blocks_);
  lock.unlock();
  // Reported outside the lock; after two 520-byte buffers, for example, the size is 1040.
  if (report_) report_(kRecorderProgress, instance_, static_cast<unsigned long>(total), 0);
}

bool WavRecorder::close() {
  if (file_ == nullptr) return false;
  // The seal is removed first, so a signal cannot seal the file while it is being closed.
  if (sealId_ != 0) workfiles::SealOnSignal::remove(std::exchange(sealId_, 0));
  if (in_) {
    in_->close();  // no block is delivered after this
    in_.reset();
  }
  // A failed write makes the result false, but the header is still completed so the written blocks
  // stay playable.
  bool ok = !failed_;
  std::lock_guard<std::mutex> lock(mutex_);
  // Whatever was written stays playable: the header describes exactly the blocks in the file.
  if (!writeHeader()) ok = false;
  if (std::fclose(file_) != 0) ok = false;
  // With file_ cleared, a second close() (the destructor's, for example) returns false at once.
  file_ = nullptr;
  if (!workfiles::MarkState(QFileInfo(path_).absolutePath(), workfiles::RecordingState::Stopped))
    ok = false;
  return ok;
}

}  // namespace olvvmad
