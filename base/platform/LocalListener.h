// A listening local (unix-domain) socket that never blocks: it takes the connections waiting on
// it, and a wake-up with none waiting changes nothing. A registered window's thread may take a
// connection while it waits for a reply of its own; the event loop's watcher, woken by that same
// connection, then finds nothing to take and must neither wait for the next one nor give up.
#pragma once

#include <QPointer>
#include <QSocketNotifier>
#include <QString>
#include <functional>
#include <vector>

#include "platform/Status.h"

class QLocalSocket;

namespace platform {

class LocalListener {
 public:
  LocalListener();
  ~LocalListener();  // stops listening and removes the socket file
  LocalListener(const LocalListener&) = delete;
  LocalListener& operator=(const LocalListener&) = delete;

  // Listens at `path` (a leftover socket file there is replaced), readable and writable by this
  // user only. `waiting` runs on the event loop of `owner`'s thread whenever connections may be
  // waiting (the watcher is a child of `owner`); it takes them with acceptWaiting().
  Status listen(const QString& path, QObject* owner, std::function<void()> waiting);
  bool listening() const { return fd_ >= 0; }
  int descriptor() const { return fd_; }

  // Takes every connection waiting now, as sockets owned by `owner`; none when none is waiting.
  std::vector<QLocalSocket*> acceptWaiting(QObject* owner);

 private:
  void stop();

  int fd_ = -1;
  QString path_;
  QPointer<QSocketNotifier> watcher_;
};

}  // namespace platform
