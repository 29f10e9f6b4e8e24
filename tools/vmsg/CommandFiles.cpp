#include "CommandFiles.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace vmsg {

namespace {

bool StatPath(const QString& path, struct stat& st) {
  return ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

}  // namespace

QString InputProblem(const QString& path) {
  struct stat st {};
  if (!StatPath(path, st) || S_ISREG(st.st_mode)) return {};
  return S_ISDIR(st.st_mode) ? QStringLiteral("is a folder, not a file")
                             : QStringLiteral("not a regular file");
}

QString OutputProblem(const QString& output, const QStringList& inputs) {
  struct stat out {};
  if (!StatPath(output, out)) return {};
  if (!S_ISREG(out.st_mode)) {
    return S_ISDIR(out.st_mode) ? QStringLiteral("is a folder, not a file")
                                : QStringLiteral("not a regular file");
  }
  for (const QString& input : inputs) {
    struct stat in {};
    if (StatPath(input, in) && in.st_dev == out.st_dev && in.st_ino == out.st_ino) {
      return QStringLiteral("is also the input %1; give another output name").arg(input);
    }
  }
  return {};
}

namespace {

// One output being written under a temporary name beside it; the temporary file is removed
// unless it was renamed over the output.
class PendingOutput {
 public:
  // An output that is a symbolic link to a file stays a link: the file it names is replaced.
  explicit PendingOutput(const QString& path) : path_(path), target_(path) {
    const QFileInfo info(path);
    if (info.isSymLink() && info.exists()) target_ = info.canonicalFilePath();
  }
  PendingOutput(const PendingOutput&) = delete;
  PendingOutput& operator=(const PendingOutput&) = delete;
  ~PendingOutput() {
    if (fd_ >= 0) ::close(fd_);
    if (!temporary_.isEmpty()) ::unlink(temporary_.constData());
  }

  // Writes the bytes whole and to the disk; empty or the reason it failed.
  QString write(const QByteArray& bytes) {
    const QFileInfo info(target_);
    temporary_ = QFile::encodeName(info.path() + "/." + info.fileName() + ".XXXXXX");
    fd_ = ::mkostemp(temporary_.data(), O_CLOEXEC);
    if (fd_ < 0) {
      temporary_.clear();
      return failure();
    }
    // The mode an existing output has, or the one a new file gets.
    struct stat existing {};
    mode_t mode = 0;
    if (::stat(QFile::encodeName(target_).constData(), &existing) == 0) {
      mode = existing.st_mode & 07777;
    } else {
      const mode_t mask = ::umask(0);
      ::umask(mask);
      mode = 0666 & ~mask;
    }
    if (::fchmod(fd_, mode) != 0) return failure();
    const char* data = bytes.constData();
    size_t left = static_cast<size_t>(bytes.size());
    while (left > 0) {
      const ssize_t put = ::write(fd_, data, left);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return failure();
      data += put;
      left -= static_cast<size_t>(put);
    }
    if (::fsync(fd_) != 0) return failure();
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return failure();
    return {};
  }

  QString commit() {
    if (::rename(temporary_.constData(), QFile::encodeName(target_).constData()) != 0)
      return failure();
    temporary_.clear();
    return {};
  }

 private:
  QString failure() const {
    const int error = errno != 0 ? errno : EIO;
    return path_ + ": cannot write: " + QString::fromLocal8Bit(std::strerror(error));
  }

  QString path_;          // as the user named it
  QString target_;        // the file that gets replaced
  QByteArray temporary_;  // encoded name of the temporary file; empty when there is none
  int fd_ = -1;
};

}  // namespace

QString WriteOutputs(const std::vector<OutputFile>& outputs) {
  std::vector<std::unique_ptr<PendingOutput>> pending;
  for (const OutputFile& output : outputs) {
    pending.push_back(std::make_unique<PendingOutput>(output.path));
    if (const QString problem = pending.back()->write(output.bytes); !problem.isEmpty())
      return problem;
  }
  for (const auto& output : pending) {
    if (const QString problem = output->commit(); !problem.isEmpty()) return problem;
  }
  return {};
}

}  // namespace vmsg
