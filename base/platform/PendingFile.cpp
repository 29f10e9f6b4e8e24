/*
 * Creates a hidden pending file beside a target, fills it through its own descriptor, and either
 * renames it over the target or unlinks it. Beside opens the file with O_EXCL under a random name,
 * write appends to it, and commit or discard ends it. Once commit takes the descriptor (fd_
 * becomes -1), discard and the destructor no longer touch the file, so a committed file is never
 * unlinked. WriteFileAtomically runs this sequence in order and relies on the destructor to remove
 * the file when any step fails.
 */
#include "platform/PendingFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <utility>

namespace platform {

namespace {

QString SystemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

Status WriteFailure(const QString& target, const QString& why) {
  return Status::failure(QStringLiteral("Unable to write %1: %2").arg(target, why));
}

// ".NAME.XXXXXX.part" beside the target; the name part is shortened so that the whole stays
// within the 255 bytes a folder entry may have.
QByteArray PendingName(const QByteArray& targetName) {
  // Each of the six random characters is drawn from these 62 letters and digits.
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // With the name capped at 200 bytes the entry is at most 1 + 200 + 1 + 6 + 5 = 213 bytes;
  // "report.txt" gives, for example, ".report.txt.Ab3xQ9.part".
  QByteArray name = "." + targetName.left(200) + ".";
  for (int i = 0; i < 6; ++i) name += kLetters[QRandomGenerator::global()->bounded(62)];
  return name + ".part";
}

// Execute bits wherever the mode lets the file be read.
mode_t WithExecuteBits(mode_t mode) {
  // Example: 0644 gives 0755 and 0600 gives 0700; a bit that cannot be read gets no execute bit.
  if (mode & S_IRUSR) mode |= S_IXUSR;
  if (mode & S_IRGRP) mode |= S_IXGRP;
  if (mode & S_IROTH) mode |= S_IXOTH;
  return mode;
}

}  // namespace

PendingFile::PendingFile(QString target, QString path, int fd)
    : target_(std::move(target)), path_(std::move(path)), fd_(fd) {}

Result<PendingFile> PendingFile::Beside(const QString& target) {
  const QFileInfo info(target);
  if (info.fileName().isEmpty())
    return WriteFailure(target, QStringLiteral("the name has no file name"));
  const QByteArray folder = QFile::encodeName(info.absolutePath()) + "/";
  const QByteArray fileName = QFile::encodeName(info.fileName());
  int lastError = EEXIST;
  // Only a name collision (EEXIST) leads to another random name, for at most 100 tries; any other
  // error, such as a folder that cannot be written, ends the loop at once and is reported.
  for (int attempt = 0; attempt < 100 && lastError == EEXIST; ++attempt) {
    const QByteArray path = folder + PendingName(fileName);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return PendingFile(target, QFile::decodeName(path), fd);
    lastError = errno;
  }
  return WriteFailure(target, SystemError(lastError));
}

PendingFile::PendingFile(PendingFile&& other) noexcept
    : target_(std::move(other.target_)),
      path_(std::move(other.path_)),
      fd_(std::exchange(other.fd_, -1)) {}

// The file this object held is discarded before it takes the other one's, so assigning over a
// pending file removes it from the disk.
PendingFile& PendingFile::operator=(PendingFile&& other) noexcept {
  if (this != &other) {
    discard();
    target_ = std::move(other.target_);
    path_ = std::move(other.path_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

PendingFile::~PendingFile() { discard(); }

void PendingFile::discard() {
  // A descriptor of -1 marks a file already committed or discarded, which makes a second discard
  // do nothing.
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  ::unlink(QFile::encodeName(path_).constData());
}

Status PendingFile::failed(const QString& why) {
  discard();
  return WriteFailure(target_, why);
}

// A failed write leaves the file pending rather than removing it; the destructor or a later
// discard removes it.
Status PendingFile::write(QByteArrayView bytes) {
  if (fd_ < 0) return WriteFailure(target_, QStringLiteral("the file is already closed"));
  const char* data = bytes.data();
  qsizetype left = bytes.size();
  while (left > 0) {
    // write may store fewer bytes than asked, so the loop advances by the count returned until
    // nothing is left; an interrupted call is retried.
    const ssize_t written = ::write(fd_, data, static_cast<size_t>(left));
    if (written < 0) {
      if (errno == EINTR) continue;
      return WriteFailure(target_, SystemError(errno));
    }
    data += written;
    left -= written;
  }
  return Status::success();
}

Status PendingFile::commit(const CommitOptions& options) {
  if (fd_ < 0) return WriteFailure(target_, QStringLiteral("the file is already closed"));
  // Set before the rename, so the target never exists without them.
  if (options.executable) {
    struct stat status {};
    // Masking with 07777 keeps only the permission bits of st_mode before the execute bits are
    // added.
    if (::fstat(fd_, &status) != 0 || ::fchmod(fd_, WithExecuteBits(status.st_mode & 07777)) != 0)
      return failed(SystemError(errno));
  }
  if (options.durable && ::fdatasync(fd_) != 0) return failed(SystemError(errno));
  // A write the disk could not hold may only show when the file is closed (network folders).
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0 && errno != EINTR) {
    // errno is saved first because the following unlink may overwrite it.
    const int error = errno;
    ::unlink(QFile::encodeName(path_).constData());
    return WriteFailure(target_, SystemError(error));
  }
  if (::rename(QFile::encodeName(path_).constData(), QFile::encodeName(target_).constData()) != 0) {
    const int error = errno;
    ::unlink(QFile::encodeName(path_).constData());
    return WriteFailure(target_, SystemError(error));
  }
  return Status::success();
}

Status WriteFileAtomically(const QString& target, QByteArrayView bytes,
                           const CommitOptions& options) {
  auto pending = PendingFile::Beside(target);
  if (!pending) return pending.error();
  PendingFile file = std::move(pending).value();
  // An early return here drops `file`, whose destructor removes the pending file.
  if (Status written = file.write(bytes); !written) return written;
  return file.commit(options);
}

}  // namespace platform
