// A new file written beside its target and renamed over the target only when it is complete:
// the target is always either its old self or the whole new file, and a file that is dropped
// before it is committed (an error, a Cancel, a full disk) is removed again. Every file the
// programs write whole goes through it.
#pragma once

#include <QByteArrayView>
#include <QString>

#include "platform/Result.h"
#include "platform/Status.h"

namespace platform {

// How a pending file becomes its target.
struct CommitOptions {
  // Adds the execute bits wherever the file may be read (a message is a program).
  bool executable = false;
  // Forces the data to the disk before the rename, so the target survives a power cut as well
  // as a crash (costs a flush of the whole file; the programs' working files skip it).
  bool durable = false;
};

class PendingFile {
 public:
  // Creates an empty file in the target's folder under a hidden name of its own, with the
  // permissions a new file gets there (0666 less the umask). Fails when the folder takes no
  // new file; the target is not looked at until the commit.
  static Result<PendingFile> Beside(const QString& target);

  PendingFile(PendingFile&& other) noexcept;
  PendingFile& operator=(PendingFile&& other) noexcept;
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  // Removes the file unless it was committed.
  ~PendingFile();

  // The file being written, for writers that open a file by its name (the codec libraries);
  // they must write it in place, never replace it.
  const QString& path() const { return path_; }
  const QString& target() const { return target_; }
  // Open for writing at its start; -1 once committed or discarded.
  int descriptor() const { return fd_; }

  // Appends all of `bytes` at the descriptor's position.
  Status write(QByteArrayView bytes);
  // Closes the file and renames it over the target. On failure the file is removed and the
  // target is as it was. A pending file commits at most once.
  Status commit(const CommitOptions& options = {});
  // Closes and removes the file; the target is untouched.
  void discard();

 private:
  PendingFile(QString target, QString path, int fd);
  Status failed(const QString& why);

  QString target_;
  QString path_;
  int fd_ = -1;
};

// Writes `bytes` as the whole new content of `target` through a PendingFile.
Status WriteFileAtomically(const QString& target, QByteArrayView bytes,
                           const CommitOptions& options = {});

}  // namespace platform
