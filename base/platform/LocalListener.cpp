/*
 * Owns one non-blocking listening socket made with system calls: listen() binds it at a path and
 * gives its descriptor to a QSocketNotifier whose activation runs the caller's callback. The
 * callback drains pending connections into QLocalSockets through acceptWaiting(). stop() undoes
 * listen() and runs before each new listen() and in the destructor.
 */
#include "platform/LocalListener.h"

#include <QFile>
#include <QLocalSocket>

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {
namespace {

// Connections the kernel keeps for us until they are taken.
constexpr int kBacklog = 64;

QString SystemError(const char* what) {
  return QStringLiteral("%1: %2").arg(QString::fromLatin1(what),
                                      QString::fromLocal8Bit(std::strerror(errno)));
}

}  // namespace

LocalListener::LocalListener() = default;

LocalListener::~LocalListener() { stop(); }

Status LocalListener::listen(const QString& path, QObject* owner, std::function<void()> waiting) {
  stop();
  const QByteArray name = QFile::encodeName(path);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Leaves room for the terminating zero, which the zeroed address supplies.
  if (static_cast<size_t>(name.size()) >= sizeof(address.sun_path))
    return Status::failure(QStringLiteral("Socket path too long: %1").arg(path));
  std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));

  // Non-blocking, so accept4 answers EAGAIN instead of waiting when a wake-up finds nothing left
  // to take.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return Status::failure(SystemError("Unable to create a socket"));
  ::unlink(name.constData());  // a leftover of a dead process
  // Owner-only (the socket's folder is the user's private runtime folder as well).
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                     ::chmod(name.constData(), S_IRUSR | S_IWUSR) == 0;
  // A failed bind, chmod or listen closes the descriptor and removes any file bind made, so no
  // socket is left behind.
  if (!bound || ::listen(fd, kBacklog) != 0) {
    const Status failed = Status::failure(SystemError("Unable to listen"));
    ::close(fd);
    ::unlink(name.constData());
    return failed;
  }
  fd_ = fd;
  path_ = path;
  watcher_ = new QSocketNotifier(fd_, QSocketNotifier::Read, owner);
  QObject::connect(watcher_, &QSocketNotifier::activated, watcher_,
                   [waiting = std::move(waiting)] { waiting(); });
  return Status::success();
}

std::vector<QLocalSocket*> LocalListener::acceptWaiting(QObject* owner) {
  std::vector<QLocalSocket*> taken;
  while (fd_ >= 0) {
    const int connection = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (connection < 0) {
      // Interrupted calls and connections dropped before being taken are skipped, and the loop
      // asks again.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      break;  // EAGAIN: none waiting (any other error: the next wake-up tries again)
    }
    auto* socket = new QLocalSocket(owner);
    if (!socket->setSocketDescriptor(connection, QLocalSocket::ConnectedState,
                                     QIODevice::ReadWrite)) {
      ::close(connection);
      delete socket;
      continue;
    }
    taken.push_back(socket);
  }
  return taken;
}

void LocalListener::stop() {
  // The notifier goes before its descriptor closes; it is a QPointer, so a watcher already deleted
  // along with its owner makes this do nothing.
  delete watcher_;
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink(QFile::encodeName(path_).constData());
  }
  fd_ = -1;
}

}  // namespace platform
