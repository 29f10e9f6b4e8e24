/*
 * Takes an exclusive, non-blocking flock on "<name>.lock" in the given or runtime folder, and
 * keeps the descriptor open so that the lock is held until the destructor closes it.
 */
#include "platform/SingleInstance.h"

#include <QFile>

#include "platform/RuntimeFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

SingleInstance::SingleInstance(const QString& name, const QString& folder) {
  QString base = folder;
  if (base.isEmpty()) base = RuntimeFolder().value_or(QString());
  // With no usable folder or no name, no file is touched and the state stays Failed.
  if (base.isEmpty() || name.isEmpty()) return;
  QString fileName = name;
  // A slash would point into another folder, so "a/b" becomes "a_b.lock".
  fileName.replace(u'/', u'_');
  const QByteArray path = QFile::encodeName(base + u'/' + fileName + QStringLiteral(".lock"));
  // Close-on-exec: a program this process starts must not keep the marker alive.
  const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) {
    fd_ = fd;
    state_ = State::Created;
    return;
  }
  // errno still comes from flock here, because close runs only afterwards.
  state_ = errno == EWOULDBLOCK ? State::AlreadyExisted : State::Failed;
  ::close(fd);
}

SingleInstance::~SingleInstance() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace platform
