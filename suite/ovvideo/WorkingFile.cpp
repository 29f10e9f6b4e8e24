/*
 * Writes a recording's working file with positional writes after its complete pieces, charging
 * each append to an optional shared DiskSpace budget before writing. open() must come first;
 * append() grows size_ only after a whole piece lands, while overwrite() changes bytes below size_
 * only. sync() and the interval check in append() force the data to disk, and KillPoint is called
 * with the piece number before and after each write.
 */
#include "ovvideo/WorkingFile.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "workfiles/KillPoint.h"

namespace ovvideo {

bool DiskSpace::take(int64_t bytes) {
  // A compare-exchange loop: a lost race reloads left with the current value and retries, so
  // concurrent takes never drive the budget below zero; with 100 left, two takes of 60 let one
  // succeed and the other see 40 and fail.
  int64_t left = remaining_.load();
  while (left >= bytes) {
    if (remaining_.compare_exchange_weak(left, left - bytes)) return true;
  }
  return false;
}

WorkingFile::~WorkingFile() {
  if (fd_ >= 0) ::close(fd_);
}

platform::Status WorkingFile::open(const QString& path, std::shared_ptr<DiskSpace> space) {
  // Reopening closes the previous file first; O_TRUNC empties an existing file, so size_ 0 matches
  // it.
  if (fd_ >= 0) ::close(fd_);
  path_ = path;
  space_ = std::move(space);
  size_ = 0;
  pieces_ = 0;
  fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    return platform::Status::failure("Cannot create " + path + ": " +
                                     QString::fromLocal8Bit(std::strerror(errno)));
  }
  lastSync_ = std::chrono::steady_clock::now();
  return platform::Status::success();
}

platform::Status WorkingFile::append(const void* data, std::size_t length) {
  if (fd_ < 0) return platform::Status::failure("The working file is not open.");
  if (space_ && !space_->take(static_cast<int64_t>(length))) {
    return platform::Status::failure("Disk full: " + path_);
  }
  ++pieces_;
  workfiles::KillPoint::midPiece(path_, pieces_, fd_, size_, data, length);
  ssize_t written;
  do {
    // Writing at size_ puts the piece right after the last complete one whatever the file offset;
    // a write interrupted before any byte is retried.
    written = ::pwrite(fd_, data, length, size_);
  } while (written < 0 && errno == EINTR);
  if (written != static_cast<ssize_t>(length)) {
    // A short write is a full disk: the piece is taken back.
    if (::ftruncate(fd_, size_) != 0) {
      // The file keeps a piece cut short; the seal of the recording cuts it off.
    }
    return platform::Status::failure("Disk full: " + path_);
  }
  size_ += static_cast<int64_t>(length);
  workfiles::KillPoint::afterPiece(path_, pieces_);
  // A negative interval skips flushing here, and zero flushes after every piece, since the elapsed
  // time is never below zero.
  if (syncInterval_.count() >= 0) {
    const auto now = std::chrono::steady_clock::now();
    if (now - lastSync_ >= syncInterval_) {
      lastSync_ = now;
      if (::fdatasync(fd_) != 0) return platform::Status::failure("Cannot write " + path_);
    }
  }
  return platform::Status::success();
}

platform::Status WorkingFile::overwrite(int64_t offset, const void* data, std::size_t length) {
  if (fd_ < 0) return platform::Status::failure("The working file is not open.");
  // The range must lie within size_, so overwrite never extends the file or reaches into a
  // cut-short tail.
  if (offset < 0 || offset + static_cast<int64_t>(length) > size_) {
    return platform::Status::failure("Overwrite outside the written part of " + path_);
  }
  if (::pwrite(fd_, data, length, offset) != static_cast<ssize_t>(length)) {
    return platform::Status::failure("Cannot write " + path_);
  }
  return platform::Status::success();
}

platform::Status WorkingFile::sync() {
  if (fd_ < 0) return platform::Status::success();
  lastSync_ = std::chrono::steady_clock::now();
  return ::fdatasync(fd_) == 0 ? platform::Status::success()
                               : platform::Status::failure("Cannot write " + path_);
}

platform::Status WorkingFile::close() {
  if (fd_ < 0) return platform::Status::success();
  const bool closed = ::close(fd_) == 0;
  // fd_ is cleared even when close fails, so the descriptor is never closed twice.
  fd_ = -1;
  return closed ? platform::Status::success() : platform::Status::failure("Cannot write " + path_);
}

}  // namespace ovvideo
