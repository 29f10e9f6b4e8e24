// A working file of a recording, written in whole pieces: each piece goes to the system in one
// write() (nothing waits in our own buffers), so a program killed at any moment leaves the file
// whole up to its last piece but one, which at most is cut short. A piece either lands
// completely or the write fails and the file is cut back to its last complete piece. Every few
// seconds the data are forced to the disk, which guards the recording against a power cut as
// well. An optional shared byte budget stands for the free space of the disk, so a full disk can
// be played without filling one.
#pragma once

#include <QString>
#include <atomic>
#include <chrono>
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
  // How often the data are forced to the disk: the cost of a flush is paid once per interval
  // (bench_working_file measures it against no flush at all).
  static constexpr std::chrono::milliseconds kDefaultSyncInterval{3000};

  WorkingFile() = default;
  ~WorkingFile();
  WorkingFile(const WorkingFile&) = delete;
  WorkingFile& operator=(const WorkingFile&) = delete;

  // Creates (or empties) the file; `space` may be null for no budget.
  platform::Status open(const QString& path, std::shared_ptr<DiskSpace> space);
  // Appends the bytes whole in one write, or fails and leaves the file as it was.
  platform::Status append(const void* data, std::size_t length);
  // Overwrites bytes inside what was written already (a header); takes no new space.
  platform::Status overwrite(int64_t offset, const void* data, std::size_t length);
  // Forces what was written to the disk.
  platform::Status sync();
  platform::Status close();
  bool isOpen() const { return fd_ >= 0; }
  int64_t size() const { return size_; }
  QString path() const { return path_; }
  // Zero forces every piece to the disk; a negative interval never does (until close).
  void setSyncInterval(std::chrono::milliseconds interval) { syncInterval_ = interval; }

 private:
  int fd_ = -1;
  QString path_;
  std::shared_ptr<DiskSpace> space_;
  int64_t size_ = 0;     // bytes of complete pieces
  uint64_t pieces_ = 0;  // pieces appended
  std::chrono::milliseconds syncInterval_ = kDefaultSyncInterval;
  std::chrono::steady_clock::time_point lastSync_;
};

}  // namespace ovvideo
