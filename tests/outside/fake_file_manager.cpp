// A stand-in for the desktop's file manager on a private session bus, for the mail hand-off
// tests: owns org.freedesktop.FileManager1 and writes the items of each ShowItems call, one
// per line, to the file named by its first argument. Prints "ready" once it owns the name.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QFile>
#include <QObject>
#include <QStringList>
#include <cstdio>

class FileManager : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
 public:
  explicit FileManager(QString log) : log_(std::move(log)) {}

 public slots:
  void ShowItems(const QStringList& uris, const QString& startupId) {
    Q_UNUSED(startupId);
    QFile file(log_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    for (const QString& uri : uris) file.write(uri.toUtf8() + '\n');
  }

 private:
  QString log_;
};

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: fake_file_manager <log>\n");
    return 2;
  }
  FileManager manager(QString::fromLocal8Bit(argv[1]));
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() ||
      !bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                          QDBusConnection::ExportAllSlots) ||
      !bus.registerService(QStringLiteral("org.freedesktop.FileManager1"))) {
    std::printf("failed\n");
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  return app.exec();
}

#include "fake_file_manager.moc"
