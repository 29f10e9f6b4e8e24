#include "ovvideo/WorkingFile.h"

namespace ovvideo {

bool DiskSpace::take(int64_t bytes) {
  int64_t left = remaining_.load();
  while (left >= bytes) {
    if (remaining_.compare_exchange_weak(left, left - bytes)) return true;
  }
  return false;
}

platform::Status WorkingFile::open(const QString& path, std::shared_ptr<DiskSpace> space) {
  if (file_.isOpen()) file_.close();
  file_.setFileName(path);
  space_ = std::move(space);
  size_ = 0;
  if (!file_.open(QIODevice::ReadWrite | QIODevice::Truncate)) {
    return platform::Status::failure("Cannot create " + path + ": " + file_.errorString());
  }
  return platform::Status::success();
}

platform::Status WorkingFile::append(const void* data, std::size_t length) {
  if (!file_.isOpen()) return platform::Status::failure("The working file is not open.");
  if (space_ && !space_->take(static_cast<int64_t>(length))) {
    return platform::Status::failure("Disk full: " + file_.fileName());
  }
  if (!file_.seek(size_)) return platform::Status::failure("Cannot seek in " + file_.fileName());
  const qint64 written = file_.write(static_cast<const char*>(data), static_cast<qint64>(length));
  if (written != static_cast<qint64>(length) || !file_.flush()) {
    file_.resize(size_);
    return platform::Status::failure("Disk full: " + file_.fileName());
  }
  size_ += static_cast<int64_t>(length);
  return platform::Status::success();
}

platform::Status WorkingFile::overwrite(int64_t offset, const void* data, std::size_t length) {
  if (!file_.isOpen()) return platform::Status::failure("The working file is not open.");
  if (offset < 0 || offset + static_cast<int64_t>(length) > size_) {
    return platform::Status::failure("Overwrite outside the written part of " + file_.fileName());
  }
  if (!file_.seek(offset) ||
      file_.write(static_cast<const char*>(data), static_cast<qint64>(length)) !=
          static_cast<qint64>(length) ||
      !file_.flush()) {
    return platform::Status::failure("Cannot write " + file_.fileName());
  }
  return platform::Status::success();
}

platform::Status WorkingFile::close() {
  if (!file_.isOpen()) return platform::Status::success();
  const bool flushed = file_.flush();
  file_.close();
  return flushed ? platform::Status::success()
                 : platform::Status::failure("Cannot write " + file_.fileName());
}

}  // namespace ovvideo
