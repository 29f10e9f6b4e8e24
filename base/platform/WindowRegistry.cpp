/*
 * Lets a window of this process be found and driven by other processes of the same user, through a
 * local socket and a two-line description file per window in the private runtime folder. A
 * Registration owns both files, accepts connections, decodes the fixed-header requests arriving on
 * each connection and answers them on its own thread through handle. Callers go through transact,
 * which reaches a window of this process by a direct or queued call and any other window by
 * connecting to its socket, writing one request and waiting for the 8-byte reply. While a thread
 * waits on a socket, waitFor keeps serving requests for that thread's own registrations, so two
 * windows sending to each other both make progress. Lookups list description files by name pattern
 * and treat a socket that refuses connections as a dead process, deleting its files.
 */
#include "platform/WindowRegistry.h"
#include "platform/WindowRequests.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QPointer>
#include <QSaveFile>
#include <QThread>
#include <QWidget>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <map>
#include <set>
#include <utility>
#include <mutex>
#include <optional>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/LocalListener.h"
#include "platform/RuntimeFolder.h"

namespace platform {
namespace {

// Wire format, little-endian. Request: magic, kind, msg, wParam, lParam, dwData, byte count,
// bytes. Reply (every kind but post): the 64-bit result.
constexpr quint32 kMagic = 0x52575643;  // "CVWR"
// The header fields sit at fixed offsets: magic at 0, kind at 4, msg at 5, wParam at 9, lParam at
// 17, dwData at 25 and the byte count at 29, giving 33 bytes in all; encode and decode both use
// these offsets directly.
constexpr qsizetype kHeaderSize = 4 + 1 + 4 + 8 + 8 + 4 + 4;
constexpr qsizetype kReplySize = 8;
constexpr int kConnectTimeoutMs = 10000;  // local connects succeed or fail at once

// A kind travels as one byte at offset 4; handle answers 0 to any value not listed here.
enum Kind : quint8 {
  kSend = 1,
  kPost = 2,
  kCopyData = 3,
  kForeground = 4,
  kShow = 5,
  kIsIconic = 6
};

struct Request {
  quint8 kind = kSend;
  quint32 msg = 0;
  quint64 wParam = 0;
  qint64 lParam = 0;
  quint32 dwData = 0;
  QByteArray bytes;
};

// Writes the 33-byte header in place and then appends the payload. The count is cast to 32 bits,
// so callers keep payloads within kMaxCopyDataBytes, which decode also enforces on the receiving
// side.
QByteArray encode(const Request& r) {
  QByteArray out(kHeaderSize, Qt::Uninitialized);
  char* p = out.data();
  qToLittleEndian<quint32>(kMagic, p);
  p[4] = static_cast<char>(r.kind);
  qToLittleEndian<quint32>(r.msg, p + 5);
  qToLittleEndian<quint64>(r.wParam, p + 9);
  qToLittleEndian<qint64>(r.lParam, p + 17);
  qToLittleEndian<quint32>(r.dwData, p + 25);
  qToLittleEndian<quint32>(static_cast<quint32>(r.bytes.size()), p + 29);
  return out + r.bytes;
}

enum class Decoded { Complete, Incomplete, Invalid };

// Takes one request from the front of `buffer` when it is all there.
Decoded decode(QByteArray& buffer, Request* r) {
  // Nothing is removed from the buffer unless the result is Complete. A bad magic or a count over
  // the limit is Invalid as soon as the header is in, without waiting for the payload. Example: a
  // count of 10 needs 33 + 10 = 43 bytes, so with 40 buffered the result is Incomplete until 3
  // more arrive.
  if (buffer.size() < kHeaderSize) return Decoded::Incomplete;
  const char* p = buffer.constData();
  const quint32 count = qFromLittleEndian<quint32>(p + 29);
  if (qFromLittleEndian<quint32>(p) != kMagic || count > kMaxCopyDataBytes) return Decoded::Invalid;
  if (buffer.size() < kHeaderSize + static_cast<qsizetype>(count)) return Decoded::Incomplete;
  r->kind = static_cast<quint8>(p[4]);
  r->msg = qFromLittleEndian<quint32>(p + 5);
  r->wParam = qFromLittleEndian<quint64>(p + 9);
  r->lParam = qFromLittleEndian<qint64>(p + 17);
  r->dwData = qFromLittleEndian<quint32>(p + 25);
  r->bytes = buffer.mid(kHeaderSize, count);
  buffer.remove(0, kHeaderSize + count);
  return Decoded::Complete;
}

// readInfo takes the first two lines of the description as class and title, so a line break inside
// either value would shift them; spaces keep each value on its own line.
QString withoutLineBreaks(QString text) {
  text.replace(u'\n', u' ');
  text.replace(u'\r', u' ');
  return text;
}

// One registered window of this process: its listening socket, its description file and the
// connections of the processes talking to it. Lives on the UI thread as a child of the window.
class Registration : public QObject {
 public:
  // The window is the QObject parent, so the registration is deleted with the window and its
  // destructor then removes the files. Socket and description share the name folder/id with the
  // endings .sock and .info, which findRegistered relies on when it turns one path into the other.
  Registration(MessageWindow* window, QString folder, QString id, QString className, QString title,
               QWidget* frame)
      : QObject(window),
        window_(window),
        socketPath_(folder + u'/' + id + QStringLiteral(".sock")),
        infoPath_(folder + u'/' + id + QStringLiteral(".info")),
        className_(std::move(className)),
        title_(std::move(title)),
        frame_(frame) {}

  // Taken off the list before the files go, so find and of stop returning it while it is being
  // torn down.
  ~Registration() override {
    forget(this);
    QFile::remove(infoPath_);  // first: a lookup never finds a description without a window
    // listener_ stops listening and removes its socket as it goes.
  }

  // The encoded path must be strictly shorter than sun_path, leaving room for the terminating zero
  // byte.
  Status start() {
    if (static_cast<size_t>(QFile::encodeName(socketPath_).size()) >= sizeof(sockaddr_un::sun_path))
      return Status::failure(QStringLiteral("Window socket path too long: %1").arg(socketPath_));
    // A leftover socket of a dead process with our id is replaced.
    const Status listening = listener_.listen(socketPath_, this, [this] { acceptPending(); });
    // The description is written only after listening succeeds, so a description found by a lookup
    // has a socket behind it.
    if (!listening)
      return Status::failure(
          QStringLiteral("Unable to register window: %1").arg(listening.error()));
    const Status written = writeInfo();
    // A failed write returns before remember; RegisterWindow then deletes the registration, whose
    // destructor removes any description left behind.
    if (!written) return written;
    remember(this);
    return Status::success();
  }

  // The stored title is what lookups in other processes match against. If the rewrite fails, the
  // new title is still kept in memory and is written by the next successful writeInfo.
  Status setTitle(const QString& title) {
    title_ = title;
    return writeInfo();
  }

  MessageWindow* window() const { return window_; }
  const QString& address() const { return socketPath_; }

  // Handles one request on the UI thread and gives the reply value.
  qint64 handle(const Request& r) {
    // Foreground, show and iconic requests act on the top-level window containing frame; with no
    // frame, or once it is destroyed (the QPointer turns null), they answer 0.
    QWidget* top = frame_ ? frame_->window() : nullptr;
    switch (r.kind) {
      case kSend: {
        // A sent message goes through the window's own dispatch, and its return value becomes the
        // reply.
        Message message{r.msg, static_cast<uintptr_t>(r.wParam), static_cast<intptr_t>(r.lParam),
                        0};
        return window_->dispatch(message);
      }
      // This result reaches a caller only through a same-thread call in transact; a post arriving
      // over a socket gets no reply at all.
      case kPost:
        return platform::PostMessage(window_, r.msg, static_cast<uintptr_t>(r.wParam),
                                     static_cast<intptr_t>(r.lParam));
      // The payload is copied into CopyData's byte container; the request's msg is not passed on.
      case kCopyData: {
        CopyData data;
        data.dwData = r.dwData;
        data.wParam = static_cast<uintptr_t>(r.wParam);
        data.bytes.assign(r.bytes.begin(), r.bytes.end());
        return window_->deliverCopyData(data);
      }
      case kForeground:
        if (!top) return 0;
        top->raise();
        top->activateWindow();
        return 1;
      case kShow: {
        if (!top) return 0;
        const bool wasVisible = top->isVisible();
        // wParam carries the command. Any value not listed, SW_SHOW included, falls through to
        // show(). The reply is the visibility before the change, so SW_HIDE on a shown window
        // answers 1.
        switch (static_cast<int>(r.wParam)) {
          case SW_HIDE:
            top->hide();
            break;
          case SW_SHOWMINIMIZED:
          case SW_MINIMIZE:
            top->showMinimized();
            break;
          case SW_SHOWNORMAL:
          case SW_RESTORE:
            top->showNormal();
            break;
          default:
            top->show();
            break;
        }
        return wasVisible ? 1 : 0;
      }
      case kIsIconic:
        return top && top->isMinimized() ? 1 : 0;
      default:
        return 0;
    }
  }

  // Descriptors to watch while this thread waits for a reply of its own.
  void collectDescriptors(std::vector<pollfd>& fds) const {
    // waitFor puts its own socket at index 0, and these entries follow it, listener first. A
    // connection already gone (a null pointer or descriptor -1) is skipped.
    if (listener_.listening()) fds.push_back(pollfd{listener_.descriptor(), POLLIN, 0});
    for (const auto& connection : connections_) {
      if (connection && connection->socketDescriptor() >= 0)
        fds.push_back(pollfd{static_cast<int>(connection->socketDescriptor()), POLLIN, 0});
    }
  }

  // Serves whatever is ready on the descriptors `ready` names.
  void serveReady(const std::vector<int>& ready) {
    // Matching is by descriptor number against the entries poll marked.
    auto isReady = [&](qintptr fd) {
      return std::find(ready.begin(), ready.end(), static_cast<int>(fd)) != ready.end();
    };
    if (isReady(listener_.descriptor())) acceptPending();
    // Iterates a copy, because reading can emit disconnected, whose handler erases from
    // connections_. waitForReadyRead(0) reads whatever is pending without blocking and emits
    // readyRead, which runs serve.
    const auto connections = connections_;
    for (const auto& connection : connections) {
      if (connection && isReady(connection->socketDescriptor())) connection->waitForReadyRead(0);
    }
  }

  // All registrations of this process.
  static std::vector<Registration*> all() {
    // Returns a copy, so callers iterate without holding the lock.
    std::lock_guard lock(mutex());
    return list();
  }

  // The registration behind `address`, if it is one of this process.
  static QPointer<Registration> find(const QString& address) {
    // Compares the socket path exactly. The QPointer lets a caller that keeps the result see null
    // once the registration is deleted.
    std::lock_guard lock(mutex());
    for (Registration* r : list()) {
      if (r->socketPath_ == address) return r;
    }
    return nullptr;
  }

  // Whether `r` is still registered (it is not touched, so it may point to a deleted one).
  static bool alive(const Registration* r) {
    // Compares pointer values only.
    std::lock_guard lock(mutex());
    return std::find(list().begin(), list().end(), r) != list().end();
  }

  // At most one entry per window, because RegisterWindow deletes any previous registration of the
  // window before adding a new one.
  static Registration* of(MessageWindow* window) {
    std::lock_guard lock(mutex());
    for (Registration* r : list()) {
      if (r->window_ == window) return r;
    }
    return nullptr;
  }

 private:
  // Function-local statics are created on first use. The mutex guards the list, which other
  // threads read through find and all.
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  static std::vector<Registration*>& list() {
    static std::vector<Registration*> registrations;
    return registrations;
  }
  static void remember(Registration* r) {
    std::lock_guard lock(mutex());
    list().push_back(r);
  }
  static void forget(Registration* r) {
    std::lock_guard lock(mutex());
    std::erase(list(), r);
  }

  // QSaveFile writes to a temporary file and renames it on commit, so a reader sees either the old
  // description or the new one, never a partial file. The format is the class line followed by the
  // title line.
  Status writeInfo() {
    QSaveFile info(infoPath_);
    const QByteArray text =
        (withoutLineBreaks(className_) + u'\n' + withoutLineBreaks(title_) + u'\n').toUtf8();
    if (!info.open(QIODevice::WriteOnly) || info.write(text) != text.size() || !info.commit())
      return Status::failure(QStringLiteral("Unable to write to %1").arg(infoPath_));
    QFile::setPermissions(infoPath_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return Status::success();
  }

  void acceptPending() {
    // Never waits: the connections this wake-up was for may have been taken already, while this
    // thread waited for a reply of its own.
    for (QLocalSocket* connection : listener_.acceptWaiting(this)) {
      // connections_ holds QPointers, so entries for sockets that Qt deletes become null; the
      // disconnected handler prunes those along with the closed one.
      connections_.push_back(connection);
      QObject::connect(connection, &QLocalSocket::readyRead, this,
                       [this, connection] { serve(connection); });
      QObject::connect(connection, &QLocalSocket::disconnected, this, [this, connection] {
        std::erase_if(connections_,
                      [&](const QPointer<QLocalSocket>& c) { return c == connection || !c; });
        buffers_.erase(connection);
        // deleteLater, because this runs inside the socket's own signal and the socket must
        // outlive that emission.
        connection->deleteLater();
      });
    }
  }

  void serve(QLocalSocket* connection) {
    QPointer<QLocalSocket> guard(connection);
    // Bytes are kept per connection, because a request may arrive in pieces or several requests
    // may arrive in one read.
    buffers_[connection].append(connection->readAll());
    if (busy_.contains(connection))
      return;  // a handler of this connection is running (nested loop)
    busy_.insert(connection);
    // handle can run a nested wait that serves other sockets; guard notices if this socket is
    // deleted meanwhile, and the loop then stops without touching it.
    while (guard) {
      Request request;
      // Each pass takes one request. A nested serve on this connection only appends to the buffer,
      // and this loop decodes the new data on its next pass.
      const Decoded decoded = decode(buffers_[connection], &request);
      if (decoded == Decoded::Incomplete) break;
      if (decoded == Decoded::Invalid) {
        // abort closes the connection at once, and nothing more is read from it.
        connection->abort();
        break;
      }
      const qint64 result = handle(request);
      if (!guard) break;
      // Every kind except post gets exactly one 8-byte reply, in request order, which the sender's
      // second waitFor counts on.
      if (request.kind != kPost) {
        char reply[kReplySize];
        qToLittleEndian<qint64>(result, reply);
        connection->write(reply, kReplySize);
        connection->flush();
      }
    }
    // Erased by pointer value, even if the socket is already gone.
    busy_.erase(connection);
  }

  MessageWindow* window_;
  QString socketPath_;
  QString infoPath_;
  QString className_;
  QString title_;
  QPointer<QWidget> frame_;
  LocalListener listener_;
  std::vector<QPointer<QLocalSocket>> connections_;
  // Bytes received but not yet decoded, keyed by raw pointer and erased when the connection
  // disconnects.
  std::map<QLocalSocket*, QByteArray> buffers_;
  // Connections whose serve loop is running; nested serves on them only buffer data.
  std::set<QLocalSocket*> busy_;
};

// Waits until `done` holds or the socket is gone. On a thread with registered windows, requests
// arriving for them are served meanwhile.
template <typename Done>
bool waitFor(QLocalSocket& socket, Done done) {
  // Returns false as soon as the socket leaves ConnectedState before done holds. The registration
  // list is read again on each pass, because a handler can register or delete windows.
  while (!done()) {
    if (socket.state() != QLocalSocket::ConnectedState) return false;
    std::vector<Registration*> serving;
    for (Registration* r : Registration::all()) {
      if (r->thread() == QThread::currentThread()) serving.push_back(r);
    }
    // A thread with no registrations simply blocks on the socket, flushing pending writes before
    // waiting for reads.
    if (serving.empty()) {
      if (socket.bytesToWrite() > 0)
        socket.waitForBytesWritten(-1);
      else
        socket.waitForReadyRead(-1);
      continue;
    }
    // POLLOUT is requested only while bytes are queued; otherwise a writable socket would wake
    // poll on every pass.
    std::vector<pollfd> fds;
    fds.push_back(pollfd{static_cast<int>(socket.socketDescriptor()),
                         static_cast<short>(POLLIN | (socket.bytesToWrite() > 0 ? POLLOUT : 0)),
                         0});
    for (Registration* r : serving) r->collectDescriptors(fds);
    // A timeout of -1 waits without limit; an interruption by a signal restarts the pass.
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // Zero-timeout waits let Qt write or read what poll reported without blocking, so done can see
    // the change. A hang-up shows up as a state change on the next pass.
    if (fds[0].revents != 0) {
      if (socket.bytesToWrite() > 0) socket.waitForBytesWritten(0);
      socket.waitForReadyRead(0);
    }
    std::vector<int> ready;
    // Entries from index 1 on belong to registrations.
    for (size_t i = 1; i < fds.size(); ++i) {
      if (fds[i].revents != 0) ready.push_back(fds[i].fd);
    }
    if (ready.empty()) continue;
    for (Registration* r : serving) {
      if (Registration::alive(r)) r->serveReady(ready);  // a handler may have removed it meanwhile
    }
  }
  return true;
}

// Sends the request to the window and returns its reply (nullopt when it is gone).
std::optional<qint64> transact(const RemoteWindow& window, const Request& request) {
  // A null window gets no answer. A registration on the calling thread is called directly, since a
  // socket round trip would need this thread to serve its own request while waiting for it.
  if (window.isNull()) return std::nullopt;
  if (QPointer<Registration> local = Registration::find(window.address())) {
    if (local->thread() == QThread::currentThread()) return local->handle(request);
    qint64 result = 0;
    // A registration on another thread of this process gets the request on its own thread. A send
    // blocks here until it has been handled, while a post only queues; the request is captured by
    // value because a queued post outlives this call.
    const auto connection =
        request.kind == kPost ? Qt::QueuedConnection : Qt::BlockingQueuedConnection;
    Request copy = request;
    if (!QMetaObject::invokeMethod(
            local.data(),
            [local, copy, &result, post = request.kind == kPost] {
              const qint64 r = local->handle(copy);
              if (!post) result = r;
            },
            connection))
      return std::nullopt;
    // A post answers 1 once it is queued.
    return request.kind == kPost ? 1 : result;
  }

  QLocalSocket socket;
  socket.connectToServer(window.address());
  if (!socket.waitForConnected(kConnectTimeoutMs)) return std::nullopt;
  socket.write(encode(request));
  // The whole request is written out before a post disconnects, so the receiver gets every byte.
  if (!waitFor(socket, [&] { return socket.bytesToWrite() == 0; })) return std::nullopt;
  if (request.kind == kPost) {
    socket.disconnectFromServer();
    return 1;
  }
  // Waits for exactly one reply. If the socket closes first, for example because the receiver quit
  // mid-request, the result is nullopt.
  if (!waitFor(socket, [&] { return socket.bytesAvailable() >= kReplySize; })) return std::nullopt;
  const QByteArray reply = socket.read(kReplySize);
  return qFromLittleEndian<qint64>(reply.constData());
}

// An empty wanted value matches anything; otherwise the comparison ignores case, so "panel"
// matches "Panel".
bool sameOrAny(const QString& wanted, const QString& actual) {
  return wanted.isEmpty() || wanted.compare(actual, Qt::CaseInsensitive) == 0;
}

// Whether a window socket answers; a socket nobody listens on is a leftover of a dead process.
enum class Liveness { Alive, Dead, Unknown };
// A successful connect is dropped at once without a request. Refused or not-found means nobody
// listens, so the files are leftovers; any other error, such as a timeout, is Unknown and leaves
// the files alone.
Liveness probe(const QString& socketPath) {
  QLocalSocket socket;
  socket.connectToServer(socketPath);
  if (socket.waitForConnected(kConnectTimeoutMs)) {
    socket.abort();
    return Liveness::Alive;
  }
  const auto error = socket.error();
  return error == QLocalSocket::ConnectionRefusedError || error == QLocalSocket::ServerNotFoundError
             ? Liveness::Dead
             : Liveness::Unknown;
}

// Atomic, so ids stay unique across threads; starting at 1 keeps the serial nonzero, which
// handleValueOf requires.
std::atomic<int> nextId{1};

// A window's handle value packs the two numbers of its registration's name "<pid>-<n>": the
// process id above bit 32, n (from 1) below.
static_assert(sizeof(uintptr_t) >= 8, "handle values need 64 bits");
constexpr int kHandlePidShift = 32;
constexpr uintptr_t kHandleSerialMask = 0xFFFFFFFFu;

uintptr_t handleValueOf(const QString& socketPath) {
  // completeBaseName drops the .sock ending. Example: 1234-7.sock gives (1234 << 32) | 7 =
  // 0x000004D200000007. A name with no dash, a leading dash, a non-numeric part or a zero part
  // gives 0.
  const QString name = QFileInfo(socketPath).completeBaseName();
  const qsizetype dash = name.indexOf(u'-');
  if (dash <= 0) return 0;
  bool pidOk = false;
  bool serialOk = false;
  const quint32 pid = name.left(dash).toUInt(&pidOk);
  const quint32 serial = name.mid(dash + 1).toUInt(&serialOk);
  if (!pidOk || !serialOk || pid == 0 || serial == 0) return 0;
  return (static_cast<uintptr_t>(pid) << kHandlePidShift) | serial;
}

// Class and title from a registration's description file.
std::optional<std::pair<QString, QString>> readInfo(const QString& infoPath) {
  QFile info(infoPath);
  if (!info.open(QIODevice::ReadOnly)) return std::nullopt;
  // At most 64 KiB are read. "class\ntitle\n" splits into three parts, the last one empty; fewer
  // than two parts means there is no title line.
  const QStringList lines = QString::fromUtf8(info.read(64 * 1024)).split(u'\n');
  if (lines.size() < 2) return std::nullopt;
  return std::make_pair(lines[0], lines[1]);
}

}  // namespace

Status RegisterWindow(MessageWindow* window, const QString& className, const QString& title,
                      QWidget* frame) {
  if (!window) return Status::failure(QStringLiteral("No window to register"));
  const std::optional<QString> folder = RuntimeFolder();
  if (!folder)
    return Status::failure(QStringLiteral("No private runtime folder for window registration"));
  // Deleting any earlier registration of this window removes its files, so registering again
  // replaces the old entry rather than adding a second one.
  delete Registration::of(window);
  // The id is pid-counter, for example "4321-3"; it names both files and gives the handle value.
  const QString id =
      QString::number(QCoreApplication::applicationPid()) + u'-' + QString::number(nextId++);
  auto* registration = new Registration(window, *folder, id, className, title, frame);
  const Status started = registration->start();
  // The destructor removes whatever start had already created.
  if (!started) delete registration;
  return started;
}

void UnregisterWindow(MessageWindow* window) { delete Registration::of(window); }

Status SetWindowTitle(MessageWindow* window, const QString& title) {
  Registration* registration = Registration::of(window);
  if (!registration) return Status::failure(QStringLiteral("Window not registered"));
  return registration->setTitle(title);
}

namespace {

// The first live registered window matching class and title among the registrations whose file
// names match `namePattern` ("*.info", "<pid>-*.info").
RemoteWindow findRegistered(const QString& namePattern, const QString& className,
                            const QString& title) {
  // Files are visited in QDir::Name order, so among several matches the first by file name wins,
  // for example "10-1.info" before "9-1.info".
  const std::optional<QString> folder = RuntimeFolder();
  if (!folder) return {};
  const QDir dir(*folder);
  for (const QString& infoName : dir.entryList({namePattern}, QDir::Files, QDir::Name)) {
    const QString infoPath = dir.filePath(infoName);
    const auto description = readInfo(infoPath);
    if (!description) continue;
    const auto& [foundClass, foundTitle] = *description;
    // chopped(5) drops ".info".
    const QString socketPath = infoPath.chopped(5) + QStringLiteral(".sock");
    if (!sameOrAny(className, foundClass) || !sameOrAny(title, foundTitle)) continue;
    // Registrations of this process are recognised from the list, without connecting.
    if (Registration::find(socketPath)) return RemoteWindow(socketPath, foundClass, foundTitle);
    switch (probe(socketPath)) {
      case Liveness::Alive:
        return RemoteWindow(socketPath, foundClass, foundTitle);
      // Both leftover files are deleted and the search goes on.
      case Liveness::Dead:
        QFile::remove(infoPath);
        QFile::remove(socketPath);
        break;
      case Liveness::Unknown:
        break;
    }
  }
  return {};
}

}  // namespace

RemoteWindow FindWindow(const QString& className, const QString& title) {
  return findRegistered(QStringLiteral("*.info"), className, title);
}

RemoteWindow FindWindowOfProcess(int64_t processId, const QString& className,
                                 const QString& title) {
  // The id must fit in the 32 bits that file names and handle values use; 0 and negative ids give
  // a null window.
  if (processId <= 0 || processId > 0xFFFFFFFF) return {};
  return findRegistered(QString::number(processId) + QStringLiteral("-*.info"), className, title);
}

uintptr_t WindowHandleValue(MessageWindow* window) {
  const Registration* registration = Registration::of(window);
  return registration ? handleValueOf(registration->address()) : 0;
}

uintptr_t WindowHandleValue(const RemoteWindow& window) {
  return window.isNull() ? 0 : handleValueOf(window.address());
}

RemoteWindow WindowFromHandleValue(uintptr_t value) {
  // Reverses handleValueOf: 0x000004D200000007 gives pid 1234 and serial 7, hence the id "1234-7".
  const uintptr_t pid = value >> kHandlePidShift;
  const uintptr_t serial = value & kHandleSerialMask;
  if (pid == 0 || serial == 0 || pid > 0xFFFFFFFFu) return {};
  const std::optional<QString> folder = RuntimeFolder();
  if (!folder) return {};
  const QString id = QString::number(pid) + u'-' + QString::number(serial);
  const QString socketPath = *folder + u'/' + id + QStringLiteral(".sock");
  const auto description = readInfo(*folder + u'/' + id + QStringLiteral(".info"));
  if (!description) return {};
  RemoteWindow window(socketPath, description->first, description->second);
  // A value counts only when its description can be read and its socket is live.
  return IsWindow(window) ? window : RemoteWindow();
}

bool IsWindow(const RemoteWindow& window) {
  if (window.isNull()) return false;
  // A registration in this process counts as live without opening a connection.
  if (Registration::find(window.address())) return true;
  return probe(window.address()) == Liveness::Alive;
}

bool IsLocalWindow(const RemoteWindow& window) {
  return !window.isNull() && !Registration::find(window.address()).isNull();
}

std::optional<intptr_t> TrySendMessage(const RemoteWindow& window, uint32_t msg, uintptr_t wParam,
                                       intptr_t lParam) {
  Request request;
  request.kind = kSend;
  request.msg = msg;
  request.wParam = wParam;
  request.lParam = lParam;
  // nullopt means no answer arrived, which is different from an answer of 0.
  const std::optional<qint64> answer = transact(window, request);
  if (!answer) return std::nullopt;
  return static_cast<intptr_t>(*answer);
}

std::optional<intptr_t> TrySendCopyData(const RemoteWindow& window, const CopyData& data) {
  // Refused before sending, because the receiver's decode treats a larger count as Invalid and
  // aborts the connection.
  if (data.bytes.size() > kMaxCopyDataBytes) return std::nullopt;
  Request request;
  request.kind = kCopyData;
  // msg is set here, but handle does not read it for copy-data.
  request.msg = WM_COPYDATA;
  request.dwData = data.dwData;
  request.wParam = data.wParam;
  request.bytes = QByteArray(reinterpret_cast<const char*>(data.bytes.data()),
                             static_cast<qsizetype>(data.bytes.size()));
  const std::optional<qint64> answer = transact(window, request);
  if (!answer) return std::nullopt;
  return static_cast<intptr_t>(*answer);
}

intptr_t SendMessage(const RemoteWindow& window, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  return TrySendMessage(window, msg, wParam, lParam).value_or(0);
}

intptr_t SendCopyData(const RemoteWindow& window, const CopyData& data) {
  return TrySendCopyData(window, data).value_or(0);
}

bool SetForegroundWindow(const RemoteWindow& window) {
  Request request;
  request.kind = kForeground;
  // True only when the receiver has a frame and raised it.
  return transact(window, request).value_or(0) != 0;
}

bool ShowWindow(const RemoteWindow& window, int command) {
  Request request;
  request.kind = kShow;
  request.wParam = static_cast<quint64>(command);
  return transact(window, request).value_or(0) != 0;
}

bool IsIconic(const RemoteWindow& window) {
  Request request;
  request.kind = kIsIconic;
  return transact(window, request).value_or(0) != 0;
}

bool PostMessage(const RemoteWindow& window, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  Request request;
  request.kind = kPost;
  request.msg = msg;
  request.wParam = wParam;
  request.lParam = lParam;
  // True once the request is handed over; the receiver's own result is not looked at.
  return transact(window, request).has_value();
}

}  // namespace platform
