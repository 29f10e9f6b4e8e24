// A working file of a recording, written in whole pieces: a piece either lands completely or
// the write fails and the file is cut back to its last complete piece. An optional shared byte
// budget stands for the free space of the disk, so a full disk can be played without filling one.
#pragma once

#include <QFile>
#include <QString>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/Status.h"

namespace ovvideo {

// Bytes the working files may still take (shared by the files of one recording).
class DiskSpace {
 public:
  explicit DiskSpace(int64_t bytes) : remaining_(bytes) {}
  // Takes `bytes` from the budget; false (nothing taken) when there is not enough left.
  bool take(int64_t bytes);
  int64_t remaining() const { return remaining_.load(); }

 private:
  std::atomic<int64_t> remaining_;
};

class WorkingFile {
 public:
  // Creates (or empties) the file; `space` may be null for no budget.
  platform::Status open(const QString& path, std::shared_ptr<DiskSpace> space);
  // Appends the bytes whole, or fails and leaves the file as it was.
  platform::Status append(const void* data, std::size_t length);
  // Overwrites bytes inside what was written already (a header); takes no new space.
  platform::Status overwrite(int64_t offset, const void* data, std::size_t length);
  platform::Status close();
  bool isOpen() const { return file_.isOpen(); }
  int64_t size() const { return size_; }
  QString path() const { return file_.fileName(); }

 private:
  QFile file_;
  std::shared_ptr<DiskSpace> space_;
  int64_t size_ = 0;  // bytes of complete pieces
};

}  // namespace ovvideo
