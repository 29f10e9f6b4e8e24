// A stand-in for the desktop's document portal on a private session bus, for the sandboxed mail
// client tests: owns org.freedesktop.portal.Documents and answers GetMountPoint with the folder
// given and AddFull by making that folder's <id>/<name> show the file (a hard link, as the
// portal's file system shows the very file), one id per file. Each AddFull is written to the log
// as "<app id> <flags> <permissions,...> <path of the descriptor>". Prints "ready" once it owns
// the name.
//   fake_document_portal <mount point> <log>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <map>

#include <unistd.h>

class Documents : public QDBusVirtualObject {
 public:
  Documents(QString mountPoint, QString log)
      : mountPoint_(std::move(mountPoint)), log_(std::move(log)) {}

  QString introspect(const QString&) const override { return {}; }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.interface() != QStringLiteral("org.freedesktop.portal.Documents")) return false;
    if (message.member() == QStringLiteral("GetMountPoint")) {
      connection.send(message.createReply(QVariant(QFile::encodeName(mountPoint_) + '\0')));
      return true;
    }
    if (message.member() != QStringLiteral("AddFull") || message.arguments().size() != 4) {
      connection.send(message.createErrorReply(QDBusError::UnknownMethod, message.member()));
      return true;
    }
    const auto fds =
        qdbus_cast<QList<QDBusUnixFileDescriptor>>(message.arguments()[0].value<QDBusArgument>());
    const uint flags = message.arguments()[1].toUInt();
    const QString app = message.arguments()[2].toString();
    const QStringList permissions = message.arguments()[3].toStringList();
    QStringList ids;
    for (const QDBusUnixFileDescriptor& fd : fds) {
      char target[4096] = {};
      const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd.fileDescriptor());
      const ssize_t length = ::readlink(link.constData(), target, sizeof target - 1);
      const QString path = length > 0 ? QFile::decodeName(QByteArray(target, length)) : QString();
      QString& id = ids_[path];
      if (id.isEmpty() || !(flags & 1)) id = QStringLiteral("d%1").arg(++count_);
      const QString shown = mountPoint_ + u'/' + id + u'/' + QFileInfo(path).fileName();
      QDir().mkpath(QFileInfo(shown).absolutePath());
      ::link(QFile::encodeName(path).constData(), QFile::encodeName(shown).constData());
      QFile log(log_);
      if (log.open(QIODevice::WriteOnly | QIODevice::Append))
        log.write(QStringLiteral("%1 %2 %3 %4\n")
                      .arg(app)
                      .arg(flags)
                      .arg(permissions.join(u','), path)
                      .toUtf8());
      ids << id;
    }
    connection.send(message.createReply({ids, QVariantMap()}));
    return true;
  }

 private:
  QString mountPoint_;
  QString log_;
  std::map<QString, QString> ids_;
  int count_ = 0;
};

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: fake_document_portal <mount point> <log>\n");
    return 2;
  }
  qDBusRegisterMetaType<QList<QDBusUnixFileDescriptor>>();
  Documents documents(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() ||
      !bus.registerVirtualObject(QStringLiteral("/org/freedesktop/portal/documents"), &documents) ||
      !bus.registerService(QStringLiteral("org.freedesktop.portal.Documents"))) {
    std::printf("failed\n");
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  return app.exec();
}
