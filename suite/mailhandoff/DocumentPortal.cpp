/*
 * Lends a host file to a sandboxed app through the document portal over D-Bus. LendToSandbox opens
 * a fresh named session-bus connection and asks the portal for its mount point. It then opens the
 * file as an O_PATH descriptor and passes it to AddFull with read permission for the app id.
 * Finally it joins the mount point, the returned document id and the file name into the path the
 * app reads. Each failure returns empty and, when why is given, a reason; the named connection is
 * dropped on every return.
 */
#include "mailhandoff/DocumentPortal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QFileInfo>
#include <QVariant>

#include <fcntl.h>
#include <unistd.h>

namespace mailhandoff {
namespace {

// Each portal call blocks for at most 10 seconds.
constexpr int kPortalTimeoutMs = 10000;
constexpr uint32_t kReuseExisting = 1;  // AddFull flag: the same file gives the same document

const char* const kService = "org.freedesktop.portal.Documents";
const char* const kPath = "/org/freedesktop/portal/documents";
const char* const kInterface = "org.freedesktop.portal.Documents";

QDBusMessage call(QDBusConnection& bus, const char* method, const QVariantList& arguments) {
  QDBusMessage request =
      QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                     QString::fromLatin1(kInterface), QString::fromLatin1(method));
  request.setArguments(arguments);
  return bus.call(request, QDBus::Block, kPortalTimeoutMs);
}

// The file opened for the portal: a path descriptor, which names the file without reading it.
class PathDescriptor {
 public:
  explicit PathDescriptor(const QString& file)
      : fd_(::open(QFile::encodeName(file).constData(), O_PATH | O_CLOEXEC)) {}
  ~PathDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  PathDescriptor(const PathDescriptor&) = delete;
  PathDescriptor& operator=(const PathDescriptor&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::optional<QString> LendToSandbox(const QString& file, const QString& appId, QString* why) {
  auto fail = [why](const QString& reason) -> std::optional<QString> {
    if (why) *why = reason;
    return std::nullopt;
  };
  if (appId.isEmpty()) return fail(QStringLiteral("no app id"));
  // A connection of its own for each file: the session bus as the environment names it now.
  const QString connectionName = QStringLiteral("mailhandoff-document-portal");
  // Declared before bus, so it is destroyed after it on every return; it removes the named
  // connection, and the next call then connects anew.
  struct Disconnect {
    QString name;
    ~Disconnect() { QDBusConnection::disconnectFromBus(name); }
  } disconnect{connectionName};
  const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
  QDBusConnection bus =
      address.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName)
                        : QDBusConnection::connectToBus(address, connectionName);
  if (!bus.isConnected()) return fail(QStringLiteral("no session bus"));
  // AddFull receives the file as a descriptor, which the bus must be able to pass.
  if (!bus.connectionCapabilities().testFlag(QDBusConnection::UnixFileDescriptorPassing))
    return fail(QStringLiteral("the session bus passes no file descriptors"));

  const QDBusMessage mount = call(bus, "GetMountPoint", {});
  if (mount.type() != QDBusMessage::ReplyMessage || mount.arguments().isEmpty())
    return fail(QStringLiteral("no document portal: %1").arg(mount.errorMessage()));
  QByteArray mountPoint = mount.arguments().front().toByteArray();
  while (mountPoint.endsWith('\0')) mountPoint.chop(1);
  if (mountPoint.isEmpty()) return fail(QStringLiteral("the document portal has no mount point"));

  // Registers the descriptor list type, once per process, so that it can be sent as a D-Bus
  // argument.
  static const QMetaType registered = qDBusRegisterMetaType<QList<QDBusUnixFileDescriptor>>();
  (void)registered;
  const PathDescriptor descriptor(file);
  if (descriptor.fd() < 0) return fail(QStringLiteral("cannot open %1").arg(file));
  // Arguments are the descriptors, the flags, the app id and the permissions; the reply's first
  // argument is the list of document ids.
  const QDBusMessage added =
      call(bus, "AddFull",
           {QVariant::fromValue(
                QList<QDBusUnixFileDescriptor>{QDBusUnixFileDescriptor(descriptor.fd())}),
            QVariant::fromValue(kReuseExisting), appId, QStringList{QStringLiteral("read")}});
  if (added.type() != QDBusMessage::ReplyMessage || added.arguments().isEmpty())
    return fail(
        QStringLiteral("the document portal refused %1: %2").arg(file, added.errorMessage()));
  const QStringList ids = added.arguments().front().toStringList();
  // Exactly one id is expected, and it must be a single path component: not empty, no '/', and no
  // leading dot, which rules out . and ...
  if (ids.size() != 1 || ids.front().isEmpty() || ids.front().contains(u'/') ||
      ids.front().startsWith(u'.'))
    return fail(QStringLiteral("the document portal gave no document for %1").arg(file));
  // Only the file's name is kept, not its folders: <mount point>/<id>/<name>.
  return QFile::decodeName(mountPoint) + u'/' + ids.front() + u'/' + QFileInfo(file).fileName();
}

}  // namespace mailhandoff
