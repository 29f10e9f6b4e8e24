#include "message/MessageAssembler.h"

#include "message/MessageFormat.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <limits>
#include <optional>
#include <vector>

namespace messagefile {

namespace {

// A file descriptor closed when it goes out of scope (close errors of the target are checked
// separately before that).
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(int fd) : fd_(fd) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() { reset(); }
  void adopt(int fd) {
    reset();
    fd_ = fd;
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now; false when the close reported an error (data not written).
  bool reset() {
    bool ok = true;
    if (fd_ >= 0) ok = ::close(fd_) == 0;
    fd_ = -1;
    return ok;
  }

 private:
  int fd_ = -1;
};

int OpenRead(const QString& path) { return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC); }

bool SameFile(const QString& a, const QString& b) {
  struct stat sa {};
  struct stat sb {};
  if (::stat(QFile::encodeName(a).constData(), &sa) != 0) return false;
  if (::stat(QFile::encodeName(b).constData(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool WriteAll(int fd, const uint8_t* data, size_t size, off_t at) {
  while (size > 0) {
    const ssize_t put = ::pwrite(fd, data, size, at);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    data += put;
    size -= static_cast<size_t>(put);
    at += put;
  }
  return true;
}

enum class CopyFailure { None, Read, Write };

// Copies `length` bytes of `in` from inOffset to `out` at outOffset. The kernel copies where it
// can; otherwise (or after any error there) the rest goes through a buffer, so a failure is
// named by the side that failed. A source shorter than `length` is a read failure.
CopyFailure CopyRange(int in, off_t inOffset, int out, off_t outOffset, uint64_t length) {
  while (length > 0) {
    const size_t chunk = static_cast<size_t>(std::min<uint64_t>(length, 1u << 30));
    const ssize_t copied = ::copy_file_range(in, &inOffset, out, &outOffset, chunk, 0);
    if (copied < 0 && errno == EINTR) continue;
    if (copied <= 0) break;  // not supported here, source ended early, or an error: see below
    length -= static_cast<uint64_t>(copied);
  }
  std::vector<uint8_t> buffer;
  if (length > 0) buffer.resize(static_cast<size_t>(std::min<uint64_t>(length, 1u << 20)));
  while (length > 0) {
    const size_t chunk = static_cast<size_t>(std::min<uint64_t>(length, buffer.size()));
    const ssize_t got = ::pread(in, buffer.data(), chunk, inOffset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return CopyFailure::Read;
    if (!WriteAll(out, buffer.data(), static_cast<size_t>(got), outOffset)) return CopyFailure::Write;
    inOffset += got;
    outOffset += got;
    length -= static_cast<uint64_t>(got);
  }
  return CopyFailure::None;
}

void Put16(uint8_t* out, uint16_t value) {
  out[0] = static_cast<uint8_t>(value);
  out[1] = static_cast<uint8_t>(value >> 8);
}

void Put32(uint8_t* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

// One assembly. Each step returns false after recording its failure in result_.
class Assembly {
 public:
  explicit Assembly(const QString& target) : target_(target) {}

  MakeResult run(const QString& stub, const QString& video, const QString& sound, uint16_t width,
                 uint16_t height, int& headerOffset) {
    if (video.size() >= kMaxInputName || sound.size() >= kMaxInputName) {
      return failed(kTextNameTooLong, false);
    }
    if (SameFile(target_, video) || (!sound.isEmpty() && SameFile(target_, sound))) {
      return failed(kTextCannotCombine, false);
    }
    if (!copyStub(stub)) return discard();
    if (!findHeaderArea(headerOffset)) return discard();
    position_ = stubSize_;
    if (!appendVideo(video)) return discard();
    if (!sound.isEmpty() && !appendSound(sound)) return discard();
    if (!writeHeader(width, height)) return discard();
    if (!target_fd_.reset()) {
      box(kTextWriteFile);
      return discard();
    }
    result_.result = 1;
    return result_;
  }

 private:
  MakeResult failed(const char* text, bool showBox) {
    result_.result = 0;
    result_.text = QString::fromLatin1(text);
    result_.showBox = showBox;
    return result_;
  }

  // A failure that the panel shows in its "disk full" box.
  bool box(const char* text) {
    failed(text, true);
    result_.boxStringId = kStringDiskFull;
    return false;
  }

  bool silent(const char* text) {
    failed(text, false);
    return false;
  }

  // Removes what was written of the target; a half-written message is no message.
  MakeResult discard() {
    target_fd_.reset();
    if (created_) ::unlink(QFile::encodeName(target_).constData());
    result_.result = 0;
    return result_;
  }

  // Step 1 and 2: the stub copy, opened for reading and writing; it keeps the stub's mode, so a
  // message made from an executable stub is executable.
  bool copyStub(const QString& stub) {
    if (SameFile(stub, target_)) return box(kTextWriteFile);
    FileHandle in(OpenRead(stub));
    struct stat st {};
    if (!in.valid() || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) return box(kTextWriteFile);
    const mode_t mode = st.st_mode & 0777;
    struct stat existing {};
    if (::stat(QFile::encodeName(target_).constData(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
      return box(kTextWriteFile);
    }
    target_fd_.adopt(::open(QFile::encodeName(target_).constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
    if (!target_fd_.valid()) return box(kTextWriteFile);
    // Only a regular file is ours to fill and, on failure, to remove.
    struct stat targetStat {};
    if (::fstat(target_fd_.get(), &targetStat) != 0 || !S_ISREG(targetStat.st_mode)) return box(kTextWriteFile);
    created_ = true;
    if (::fchmod(target_fd_.get(), mode) != 0) return box(kTextWriteFile);
    if (static_cast<uint64_t>(st.st_size) > std::numeric_limits<uint32_t>::max()) return box(kTextWriteFile);
    stubSize_ = static_cast<uint32_t>(st.st_size);
    if (CopyRange(in.get(), 0, target_fd_.get(), 0, stubSize_) != CopyFailure::None) return box(kTextWriteFile);
    return true;
  }

  // The marker scan on the stub copy; the header area must lie inside it whole.
  bool findHeaderArea(int& headerOffset) {
    std::vector<uint8_t> head(std::min<uint32_t>(stubSize_, kMarkerScanLimit));
    size_t total = 0;
    while (total < head.size()) {
      const ssize_t got = ::pread(target_fd_.get(), head.data() + total, head.size() - total,
                                  static_cast<off_t>(total));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return box(kTextWriteFile);
      total += static_cast<size_t>(got);
    }
    const std::optional<uint32_t> found = ScanForHeader(head);
    if (!found) {
      failed(kTextNoHeaderArea, true);
      return false;
    }
    headerOffset = static_cast<int>(*found);
    if (static_cast<uint64_t>(*found) + kHeaderAreaSize > stubSize_) {
      failed(kTextNoHeaderArea, true);
      return false;
    }
    result_.headerOffset = *found;
    result_.stubSize = stubSize_;
    return true;
  }

  // Step 5: the video data file, appended whole.
  bool appendVideo(const QString& video) {
    FileHandle in(OpenRead(video));
    if (!in.valid()) return silent(kTextCannotCombine);
    struct stat st {};
    if (::fstat(in.get(), &st) != 0 || st.st_size < 0) return silent(kTextGetFileSize);
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    if (position_ + size > std::numeric_limits<uint32_t>::max()) return silent(kTextGetFileSize);
    switch (CopyRange(in.get(), 0, target_fd_.get(), position_, size)) {
      case CopyFailure::Read: return silent(kTextReadFile);
      case CopyFailure::Write: return silent(kTextWriteFile);
      case CopyFailure::None: break;
    }
    videoLength_ = static_cast<uint32_t>(size);
    position_ += videoLength_;
    return true;
  }

  // Step 6: the data chunk of the WAV file (length at byte 44, data from byte 48), then the
  // fixed GSM format block.
  bool appendSound(const QString& sound) {
    FileHandle in(OpenRead(sound));
    if (!in.valid()) return silent(kTextCannotCombine);
    std::array<uint8_t, 4> field{};
    uint32_t length = 0;  // a WAV too short to hold the field has no sound data
    if (::pread(in.get(), field.data(), field.size(), kWaveDataLengthOffset) == 4) {
      length = static_cast<uint32_t>(field[0]) | (static_cast<uint32_t>(field[1]) << 8) |
               (static_cast<uint32_t>(field[2]) << 16) | (static_cast<uint32_t>(field[3]) << 24);
    }
    if (::lseek(in.get(), kWaveDataOffset, SEEK_SET) < 0) return silent(kTextSeekWaveData);
    struct stat st {};
    if (::fstat(in.get(), &st) != 0) return silent(kTextReadSound);
    // The length field is outside data: it must name bytes the file really holds and fit the
    // signed header field and the 32-bit offsets after it.
    const uint64_t available =
        static_cast<uint64_t>(st.st_size) > kWaveDataOffset ? static_cast<uint64_t>(st.st_size) - kWaveDataOffset : 0;
    if (length > available || length > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
      return silent(kTextReadSound);
    }
    if (position_ + length + 4 + kFormatBlockSize > std::numeric_limits<uint32_t>::max()) {
      return silent(kTextWriteSound);
    }
    switch (CopyRange(in.get(), kWaveDataOffset, target_fd_.get(), position_, length)) {
      case CopyFailure::Read: return silent(kTextReadSound);
      case CopyFailure::Write: return silent(kTextWriteSound);
      case CopyFailure::None: break;
    }
    audioOffset_ = position_;
    audioLength_ = static_cast<int32_t>(length);
    position_ += length;

    std::array<uint8_t, 4 + kFormatBlockSize> block{};
    Put32(block.data(), kFormatBlockSize);
    std::copy(kGsmFormatBlock.begin(), kGsmFormatBlock.end(), block.begin() + 4);
    if (!WriteAll(target_fd_.get(), block.data(), block.size(), position_)) return silent(kTextWriteFile);
    position_ += block.size();
    return true;
  }

  // Step 8: the header fields, in the order the format fixes.
  bool writeHeader(uint16_t width, uint16_t height) {
    const off_t h = result_.headerOffset;
    auto put16 = [&](uint32_t field, uint16_t value) {
      std::array<uint8_t, 2> bytes{};
      Put16(bytes.data(), value);
      return WriteAll(target_fd_.get(), bytes.data(), bytes.size(), h + field);
    };
    auto put32 = [&](uint32_t field, uint32_t value) {
      std::array<uint8_t, 4> bytes{};
      Put32(bytes.data(), value);
      return WriteAll(target_fd_.get(), bytes.data(), bytes.size(), h + field);
    };
    const bool written = put16(kWidthField, width) && put16(kHeightField, height) &&
                         put32(kVideoOffsetField, stubSize_) && put32(kVideoLengthField, videoLength_) &&
                         put32(kAudioOffsetField, audioOffset_) &&
                         put32(kAudioLengthField, static_cast<uint32_t>(audioLength_)) &&
                         put32(kVersionField, kVersionCurrent);
    if (!written) return box(kTextWriteFile);
    result_.videoLength = videoLength_;
    result_.audioOffset = audioOffset_;
    result_.audioLength = audioLength_;
    return true;
  }

  QString target_;
  FileHandle target_fd_;
  bool created_ = false;
  MakeResult result_;
  uint32_t stubSize_ = 0;     // S
  uint64_t position_ = 0;     // end of what was appended so far
  uint32_t videoLength_ = 0;  // V
  uint32_t audioOffset_ = 0;  // S + V, or 0 without sound
  int32_t audioLength_ = 0;   // A
};

}  // namespace

MakeResult MakeMessage(const QString& stub, const QString& videoDataFile, const QString& soundFile,
                       const QString& target, uint16_t width, uint16_t height, int& headerOffset) {
  Assembly assembly(target);
  return assembly.run(stub, videoDataFile, soundFile, width, height, headerOffset);
}

}  // namespace messagefile
