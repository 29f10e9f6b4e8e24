#include "messagefile/MessageAssembler.h"

#include "messagefile/MessageFormat.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <limits>
#include <optional>
#include <vector>

#include "platform/LittleEndian.h"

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

// Opens an input without waiting: a FIFO opens at once, and fstat then shows it is no file.
int OpenRead(const QString& path) {
  return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

bool SameFile(const QString& a, const QString& b) {
  struct stat sa {};
  struct stat sb {};
  if (::stat(QFile::encodeName(a).constData(), &sa) != 0) return false;
  if (::stat(QFile::encodeName(b).constData(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Reads exactly `size` bytes at `at`; false on an error or an early end.
bool ReadAll(int fd, uint8_t* data, size_t size, off_t at) {
  while (size > 0) {
    const ssize_t got = ::pread(fd, data, size, at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    data += got;
    size -= static_cast<size_t>(got);
    at += got;
  }
  return true;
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
    if (!WriteAll(out, buffer.data(), static_cast<size_t>(got), outOffset))
      return CopyFailure::Write;
    inOffset += got;
    outOffset += got;
    length -= static_cast<uint64_t>(got);
  }
  return CopyFailure::None;
}

// One assembly. The message is written under a temporary name in the target's folder and
// renamed over the target only when it is complete, so a failure leaves an existing target as it
// was. Each step returns false after recording its failure in failure_.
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
    if (!openStub(stub) || !createTemporary() || !findHeaderArea()) return discard();
    if (!openVideo(video)) return discard();
    if (!sound.isEmpty() && !openSound(sound)) return discard();
    reserveSpace();
    if (!writeStubWithHeader(width, height) || !appendVideo() || !appendSound()) return discard();
    if (!temporary_fd_.reset()) {
      box(kTextWriteFile);
      return discard();
    }
    if (::rename(QFile::encodeName(temporary_).constData(),
                 QFile::encodeName(target_).constData()) != 0) {
      box(kTextWriteFile);
      return discard();
    }
    headerOffset = static_cast<int>(made_.headerOffset);
    return made_;
  }

 private:
  void note(const char* text, bool showBox) {
    failure_.text = QString::fromLatin1(text);
    failure_.showBox = showBox;
  }

  MakeResult failed(const char* text, bool showBox) {
    note(text, showBox);
    return failure_;
  }

  // A failure that the panel shows in its "disk full" box.
  bool box(const char* text) {
    note(text, true);
    failure_.boxStringId = kStringDiskFull;
    return false;
  }

  bool silent(const char* text) {
    note(text, false);
    return false;
  }

  // Removes the temporary file; the target keeps whatever it held before.
  MakeResult discard() {
    temporary_fd_.reset();
    if (!temporary_.isEmpty()) ::unlink(QFile::encodeName(temporary_).constData());
    return failure_;
  }

  // Step 1: the stub, which must be a regular file other than the target.
  bool openStub(const QString& stub) {
    if (SameFile(stub, target_)) return box(kTextWriteFile);
    stub_fd_.adopt(OpenRead(stub));
    struct stat st {};
    if (!stub_fd_.valid() || ::fstat(stub_fd_.get(), &st) != 0 || !S_ISREG(st.st_mode))
      return box(kTextWriteFile);
    if (static_cast<uint64_t>(st.st_size) > std::numeric_limits<uint32_t>::max())
      return box(kTextWriteFile);
    stubSize_ = static_cast<uint32_t>(st.st_size);
    stubMode_ = st.st_mode & 0777;
    return true;
  }

  // Step 2: the file the message is written into, beside the target so that the final rename
  // stays within one file system. An existing target must be a regular file (through a
  // symbolic link, the file it names is replaced); the message takes the stub's mode, so a
  // message made from an executable stub is executable.
  bool createTemporary() {
    const QByteArray name = QFile::encodeName(target_);
    struct stat existing {};
    if (::stat(name.constData(), &existing) == 0) {
      if (!S_ISREG(existing.st_mode)) return box(kTextWriteFile);
      char resolved[PATH_MAX];
      if (::realpath(name.constData(), resolved) == nullptr) return box(kTextWriteFile);
      target_ = QFile::decodeName(resolved);
    }
    const QFileInfo info(target_);
    QByteArray pattern = QFile::encodeName(info.path() + "/." + info.fileName() + ".XXXXXX");
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return box(kTextWriteFile);
    temporary_fd_.adopt(fd);
    temporary_ = QFile::decodeName(pattern);
    if (::fchmod(fd, stubMode_) != 0) return box(kTextWriteFile);
    return true;
  }

  // The marker scan on the stub; the header area must lie inside it whole.
  bool findHeaderArea() {
    std::vector<uint8_t> head(std::min<uint32_t>(stubSize_, kMarkerScanLimit));
    if (!ReadAll(stub_fd_.get(), head.data(), head.size(), 0)) return box(kTextWriteFile);
    const std::optional<uint32_t> found = ScanForHeader(head);
    if (!found || static_cast<uint64_t>(*found) + kHeaderAreaSize > stubSize_) {
      note(kTextNoHeaderArea, true);
      return false;
    }
    if (!ReadAll(stub_fd_.get(), headerArea_.data(), headerArea_.size(), *found))
      return box(kTextWriteFile);
    made_.headerOffset = *found;
    made_.stubSize = stubSize_;
    return true;
  }

  // Step 5, first half: the video data file and its size V.
  bool openVideo(const QString& video) {
    video_fd_.adopt(OpenRead(video));
    if (!video_fd_.valid()) return silent(kTextCannotCombine);
    struct stat st {};
    if (::fstat(video_fd_.get(), &st) != 0) return silent(kTextGetFileSize);
    if (!S_ISREG(st.st_mode)) return silent(kTextCannotCombine);
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    if (stubSize_ + size > std::numeric_limits<uint32_t>::max()) return silent(kTextGetFileSize);
    videoLength_ = static_cast<uint32_t>(size);
    return true;
  }

  // Step 6, first half: the WAV file and its data length A (the 32-bit field at byte 44; a WAV
  // too short to hold it has no sound data). The field is outside data: it must name bytes the
  // file really holds and fit the signed header field and the 32-bit offsets after it.
  bool openSound(const QString& sound) {
    sound_fd_.adopt(OpenRead(sound));
    if (!sound_fd_.valid()) return silent(kTextCannotCombine);
    struct stat st {};
    if (::fstat(sound_fd_.get(), &st) != 0) return silent(kTextReadSound);
    if (!S_ISREG(st.st_mode)) return silent(kTextCannotCombine);
    std::array<uint8_t, 4> field{};
    uint32_t length = 0;
    if (::pread(sound_fd_.get(), field.data(), field.size(), kWaveDataLengthOffset) == 4) {
      length = platform::GetLe32(field.data());
    }
    const uint64_t available = static_cast<uint64_t>(st.st_size) > kWaveDataOffset
                                   ? static_cast<uint64_t>(st.st_size) - kWaveDataOffset
                                   : 0;
    if (length > available || length > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
      return silent(kTextReadSound);
    }
    const uint64_t end = uint64_t{stubSize_} + videoLength_ + length + 4 + kFormatBlockSize;
    if (end > std::numeric_limits<uint32_t>::max()) return silent(kTextWriteSound);
    audioOffset_ = stubSize_ + videoLength_;
    audioLength_ = static_cast<int32_t>(length);
    return true;
  }

  // Every size is known once the inputs are open: the whole message is allocated on disk before
  // it is written. Its blocks then lie together, and replacing an existing message by the
  // rename needs no flush of freshly written data first (ext4 forces one for delayed
  // allocations renamed over a file). A file system that cannot reserve, or a reservation that
  // fails, changes nothing: the writes below meet and report any lack of room themselves.
  void reserveSpace() {
    const off_t total =
        off_t{stubSize_} + videoLength_ +
        (sound_fd_.valid() ? off_t{static_cast<uint32_t>(audioLength_)} + 4 + kFormatBlockSize : 0);
    if (total > 0) (void)::fallocate(temporary_fd_.get(), 0, 0, total);
  }

  // Steps 1 and 8 in one pass: the stub copied up to its header area, the header area with the
  // fields filled in (its other bytes kept), the rest of the stub. Every value is known by now,
  // so the file is written front to back.
  bool writeStubWithHeader(uint16_t width, uint16_t height) {
    const uint32_t h = made_.headerOffset;
    if (CopyRange(stub_fd_.get(), 0, temporary_fd_.get(), 0, h) != CopyFailure::None)
      return box(kTextWriteFile);
    platform::PutLe16(headerArea_.data() + kWidthField, width);
    platform::PutLe16(headerArea_.data() + kHeightField, height);
    platform::PutLe32(headerArea_.data() + kVideoOffsetField, stubSize_);
    platform::PutLe32(headerArea_.data() + kVideoLengthField, videoLength_);
    platform::PutLe32(headerArea_.data() + kAudioOffsetField, audioOffset_);
    platform::PutLe32(headerArea_.data() + kAudioLengthField, static_cast<uint32_t>(audioLength_));
    platform::PutLe32(headerArea_.data() + kVersionField, kVersionCurrent);
    if (!WriteAll(temporary_fd_.get(), headerArea_.data(), headerArea_.size(), h))
      return box(kTextWriteFile);
    const uint32_t rest = h + kHeaderAreaSize;
    if (CopyRange(stub_fd_.get(), rest, temporary_fd_.get(), rest, stubSize_ - rest) !=
        CopyFailure::None) {
      return box(kTextWriteFile);
    }
    stub_fd_.reset();
    return true;
  }

  // Step 5, second half: the video data file, appended whole.
  bool appendVideo() {
    switch (CopyRange(video_fd_.get(), 0, temporary_fd_.get(), stubSize_, videoLength_)) {
      case CopyFailure::Read:
        return silent(kTextReadFile);
      case CopyFailure::Write:
        return silent(kTextWriteFile);
      case CopyFailure::None:
        break;
    }
    video_fd_.reset();
    made_.videoLength = videoLength_;
    return true;
  }

  // Step 6, second half: the data chunk of the WAV file, then the fixed GSM format block.
  bool appendSound() {
    if (!sound_fd_.valid()) return true;
    const uint32_t length = static_cast<uint32_t>(audioLength_);
    switch (
        CopyRange(sound_fd_.get(), kWaveDataOffset, temporary_fd_.get(), audioOffset_, length)) {
      case CopyFailure::Read:
        return silent(kTextReadSound);
      case CopyFailure::Write:
        return silent(kTextWriteSound);
      case CopyFailure::None:
        break;
    }
    sound_fd_.reset();
    std::array<uint8_t, 4 + kFormatBlockSize> block{};
    platform::PutLe32(block.data(), kFormatBlockSize);
    std::copy(kGsmFormatBlock.begin(), kGsmFormatBlock.end(), block.begin() + 4);
    if (!WriteAll(temporary_fd_.get(), block.data(), block.size(), off_t{audioOffset_} + length)) {
      return silent(kTextWriteFile);
    }
    made_.audioOffset = audioOffset_;
    made_.audioLength = audioLength_;
    return true;
  }

  QString target_;
  QString temporary_;  // the file being written; empty until created
  FileHandle temporary_fd_;
  FileHandle stub_fd_;
  FileHandle video_fd_;
  FileHandle sound_fd_;  // not open for a message without sound
  MadeMessage made_;     // filled step by step
  MakeFailure failure_;  // the failure of the step that stopped the assembly
  std::array<uint8_t, kHeaderAreaSize> headerArea_{};  // the stub's header area, then the header
  uint32_t stubSize_ = 0;                              // S
  mode_t stubMode_ = 0;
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
