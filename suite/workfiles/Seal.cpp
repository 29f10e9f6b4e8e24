/*
 * Repairs working files left by a recording that did not stop cleanly. SealFrameRecords walks the
 * chain of length-prefixed frame records by reading only their heads, then cuts the file after the
 * last record that fits. SealGsmWav checks the WAV header, cuts the data to whole blocks and
 * rewrites the header from the new length. Both open the file read-write through Descriptor, whose
 * positioned reads and writes do not depend on the file offset that size() moves. GsmMilliseconds
 * turns a sealed data length into playing time.
 */
#include "workfiles/Seal.h"

#include <QFile>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <string_view>
#include <vector>

#include "gsm610/Gsm610.h"
#include "gsm610/Gsm610Wav.h"
#include "platform/LittleEndian.h"
#include "workfiles/KillPoint.h"

namespace workfiles {

namespace {

// An open descriptor closed on every way out.
class Descriptor {
 public:
  explicit Descriptor(const QString& path)
      : fd_(::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC)) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int fd() const { return fd_; }
  // Seeks to the end to learn the length, giving -1 when the seek fails; the offset it leaves
  // behind is not used by readAt or writeAt.
  int64_t size() const {
    const off_t end = ::lseek(fd_, 0, SEEK_END);
    return end < 0 ? -1 : int64_t{end};
  }
  // True only when all length bytes came back, so a short read at the end of the file counts as a
  // failure.
  bool readAt(int64_t offset, void* data, std::size_t length) const {
    return ::pread(fd_, data, length, offset) == static_cast<ssize_t>(length);
  }
  bool writeAt(int64_t offset, const void* data, std::size_t length) const {
    return ::pwrite(fd_, data, length, offset) == static_cast<ssize_t>(length);
  }

 private:
  int fd_;
};

platform::Status cannot(const char* what, const QString& path) {
  return platform::Status::failure(QStringLiteral("%1 %2").arg(QLatin1String(what), path));
}

}  // namespace

platform::Result<SealedFrames> SealFrameRecords(const QString& path) {
  Descriptor file(path);
  if (file.fd() < 0) return cannot("Cannot open", path);
  const int64_t size = file.size();
  if (size < 0) return cannot("Cannot read", path);
  SealedFrames sealed;
  int64_t at = 0;
  // Only the heads are read: a long recording is walked in a fraction of a second.
  while (at + kFrameHeadBytes <= size) {
    std::array<uint8_t, kFrameHeadBytes> head;
    if (!file.readAt(at, head.data(), head.size())) return cannot("Cannot read", path);
    const uint32_t length = platform::GetLe32(head.data());
    // Example: a 20-byte file holding records of 8 and 10 bytes. The offset goes 0, 8, 18; at 18 a
    // head no longer fits, so the loop ends and the file is cut to 18 bytes. A length below 8,
    // zero included, stops the walk as a damaged record.
    if (length < kFrameHeadBytes || at + length > size) break;
    sealed.records += 1;
    sealed.lastTimeMs = platform::GetLe32(head.data() + 4);
    at += length;
  }
  // A file that already ends on a whole record is not written to.
  if (at != size && ::ftruncate(file.fd(), at) != 0) return cannot("Cannot cut", path);
  KillPoint::at("seal");
  sealed.bytes = at;
  return sealed;
}

platform::Result<SealedSound> SealGsmWav(const QString& path) {
  Descriptor file(path);
  if (file.fd() < 0) return cannot("Cannot open", path);
  const int64_t size = file.size();
  constexpr int64_t kHeader = static_cast<int64_t>(gsm610::Gsm610Wav::kHeaderBytes);
  std::array<uint8_t, gsm610::Gsm610Wav::kHeaderBytes> header;
  if (size < kHeader || !file.readAt(0, header.data(), header.size()) ||
      std::string_view(reinterpret_cast<const char*>(header.data()), 4) != "RIFF" ||
      platform::GetLe16(header.data() + 20) != 0x0031)
    return platform::Status::failure(QStringLiteral("%1 is not a GSM sound file").arg(path));
  SealedSound sealed;
  sealed.samplesPerSec = platform::GetLe32(header.data() + 24);
  // Only whole blocks count: with 1000 bytes after the header, 15 blocks of 65 are kept (975
  // bytes) and the last 25 bytes are cut.
  sealed.dataBytes = (size - kHeader) / gsm610::kBlockBytes * gsm610::kBlockBytes;
  // Larger than the 32-bit length can tell: kept to what it can.
  constexpr int64_t kMost =
      (int64_t{0xFFFFFFFF} - kHeader) / gsm610::kBlockBytes * gsm610::kBlockBytes;
  // This bound lets the cast to uint32_t below keep the whole length.
  if (sealed.dataBytes > kMost) sealed.dataBytes = kMost;
  // The file is cut first and the header is rewritten afterwards from the kept length, so the
  // lengths it states match the bytes on disk.
  if (kHeader + sealed.dataBytes != size && ::ftruncate(file.fd(), kHeader + sealed.dataBytes) != 0)
    return cannot("Cannot cut", path);
  KillPoint::at("seal");
  const std::vector<uint8_t> fresh =
      gsm610::Gsm610Wav::header(sealed.samplesPerSec, static_cast<uint32_t>(sealed.dataBytes));
  if (!file.writeAt(0, fresh.data(), fresh.size())) return cannot("Cannot write", path);
  return sealed;
}

int64_t GsmMilliseconds(int64_t dataBytes, uint32_t samplesPerSec) {
  // A zero rate gives 0 instead of a division by zero. The multiplications come before the single
  // division, so only the final result is rounded down.
  if (samplesPerSec == 0) return 0;
  return dataBytes / gsm610::kBlockBytes * gsm610::kBlockSamples * 1000 / samplesPerSec;
}

}  // namespace workfiles
