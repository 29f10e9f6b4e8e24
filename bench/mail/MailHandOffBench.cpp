// bench_mail_handoff [MEGABYTES]: from the panel's request to the mail client's start, for a
// message of 50 MB by default, through the mail program (copy-data 1963) and through the
// go-between (copy-data 0, until its reply), against `cp` of the file plus
// `xdg-email --attach` of the copy, all to the same stand-in client (a script that records its
// arguments) named by a mimeapps.list of our own. The mail programs run already, as after the
// first mail. Best of five each; a ratio above 1 means we take longer.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>

#include "mailprotocols/OvMailProtocol.h"
#include "mailprotocols/OvMapiProtocol.h"
#include "outside/Companions.h"
#include "platform/Files.h"
#include "platform/MessageWindow.h"
#include "platform/WindowRegistry.h"

namespace {

constexpr int kRounds = 5;
constexpr int kGuardMs = 60000;

bool writeFile(const QString& path, const QByteArray& bytes, bool executable = false) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
    return false;
  file.close();
  return !executable || file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

// Waits (serving our window) until the stand-in client has recorded a run; removes the record.
bool waitForClient(const QString& log) {
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < kGuardMs) {
    const QStringList runs = QDir(log).entryList({QStringLiteral("thunderbird.*")}, QDir::Files);
    for (const QString& run : runs) {
      if (run.endsWith(QStringLiteral(".part"))) continue;
      QFile::remove(log + u'/' + run);
      return true;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  }
  return false;
}

double best(const std::function<bool()>& before, const std::function<bool()>& work) {
  double fastest = 1e30;
  for (int round = 0; round < kRounds; ++round) {
    if (before && !before()) return -1;
    QElapsedTimer clock;
    clock.start();
    if (!work()) return -1;
    fastest = std::min(fastest, clock.nsecsElapsed() / 1e9);
  }
  return fastest;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const qint64 megabytes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
  QTemporaryDir root;
  if (!root.isValid()) return 1;
  const QString bin = root.filePath("bin");
  const QString log = root.filePath("log");
  const QString program = root.filePath("program") + u'/';
  QDir().mkpath(log);
  QDir().mkpath(root.filePath("run"));
  QDir().mkpath(program);
  bool ready = writeFile(bin + QStringLiteral("/thunderbird"),
                         QStringLiteral("#!/bin/sh\nout='%1'/thunderbird.$$\nprintf '%s\\0' \"$@\" "
                                        "> \"$out.part\" && mv \"$out.part\" \"$out\"\n")
                             .arg(log)
                             .toUtf8(),
                         true);
  ready =
      ready && writeFile(root.filePath("data/applications/thunderbird.desktop"),
                         "[Desktop Entry]\nType=Application\nName=Stand-in\nExec=thunderbird %u\n");
  ready =
      ready && writeFile(root.filePath("config/mimeapps.list"),
                         "[Default Applications]\nx-scheme-handler/mailto=thunderbird.desktop;\n");
  for (const char* name : {outside::kMailProgram, outside::kMapiGoBetween})
    ready = ready && platform::CopyFileOverwrite(
                         QStringLiteral(CORVANA_PANEL_DIR "/") + QString::fromLatin1(name),
                         program + QString::fromLatin1(name))
                         .ok();
  const QString message = program + QStringLiteral("Data/Video/_m_1C.exe");
  QByteArray bytes(static_cast<qsizetype>(megabytes << 20), Qt::Uninitialized);
  for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 + (i >> 12));
  ready = ready && writeFile(message, bytes);
  if (!ready) {
    std::fprintf(stderr, "bench_mail_handoff: cannot prepare %s\n", qPrintable(root.path()));
    return 1;
  }
  qputenv("PATH", bin.toUtf8() + ':' + qgetenv("PATH"));
  qputenv("XDG_CONFIG_HOME", root.filePath("config").toUtf8());
  qputenv("XDG_DATA_HOME", root.filePath("data").toUtf8());
  qputenv("XDG_DATA_DIRS", root.filePath("none").toUtf8());
  qputenv("XDG_RUNTIME_DIR", root.filePath("run").toUtf8());
  qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + root.filePath("no-bus").toUtf8());

  platform::MessageWindow panel;
  int replies = 0;
  panel.onCopyData([&](const platform::CopyData& data) {
    if (data.dwData == mailprotocols::kMapiDocumentDone && data.cbData() == 0) ++replies;
    return intptr_t{0};
  });
  if (!platform::RegisterWindow(&panel, QStringLiteral("TSKYVANE"), QStringLiteral("bench")).ok())
    return 1;
  const uintptr_t panelValue = platform::WindowHandleValue(&panel);
  const auto mail =
      outside::FindOrStartCompanion(program, QString::fromLatin1(outside::kMailProgram),
                                    QString::fromLatin1(mailprotocols::kOvMailClass));
  const auto goBetween =
      outside::FindOrStartCompanion(program, QString::fromLatin1(outside::kMapiGoBetween),
                                    QString::fromLatin1(mailprotocols::kOvMapiClass));
  if (!mail.window || !goBetween.window ||
      platform::SendMessage(goBetween.window, mailprotocols::kOvMapiInit, panelValue, 0) != 0) {
    std::fprintf(stderr, "bench_mail_handoff: the mail programs did not come up\n");
    return 1;
  }
  const QByteArray path = message.toUtf8();
  const std::vector<uint8_t> withZero = [&] {
    std::vector<uint8_t> v(path.begin(), path.end());
    v.push_back(0);
    return v;
  }();
  const std::vector<uint8_t> withoutZero(path.begin(), path.end());
  const QString copies = program + QStringLiteral("Data/Mail");
  auto clearCopies = [&] { return QDir(copies).removeRecursively() || !QDir(copies).exists(); };

  const double suite = best(clearCopies, [&] {
    platform::SendCopyData(mail.window,
                           platform::CopyData{mailprotocols::kOvMailVideo, withZero, panelValue});
    return waitForClient(log);
  });
  const double goBetweenRoute = best(clearCopies, [&] {
    const int before = replies;
    if (platform::SendCopyData(goBetween.window, platform::CopyData{mailprotocols::kOvMapiDocument,
                                                                    withoutZero, panelValue}) != 0)
      return false;
    if (!waitForClient(log)) return false;
    QElapsedTimer waited;
    waited.start();
    while (replies == before && waited.elapsed() < kGuardMs)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return replies > before;
  });
  const QString peerCopy = root.filePath("peer/_m_1C.exe");
  const double peer = best(
      [&] {
        QDir().mkpath(root.filePath("peer"));
        return !QFile::exists(peerCopy) || QFile::remove(peerCopy);
      },
      [&] {
        if (QProcess::execute(QStringLiteral("cp"), {message, peerCopy}) != 0) return false;
        if (QProcess::execute(QStringLiteral("xdg-email"),
                              {QStringLiteral("--subject"), QStringLiteral("Video message"),
                               QStringLiteral("--attach"), peerCopy}) != 0)
          return false;
        return waitForClient(log);
      });

  platform::UnregisterWindow(&panel);
  if (const int pid = mail.window.address().section(u'/', -1).section(u'-', 0, 0).toInt(); pid > 0)
    ::kill(pid, SIGTERM);
  if (suite < 0 || goBetweenRoute < 0 || peer <= 0) {
    std::fprintf(stderr, "bench_mail_handoff: a run failed\n");
    return 1;
  }
  std::printf("message %lld MB, best of %d\n", static_cast<long long>(megabytes), kRounds);
  std::printf("mail program   %8.1f ms   ratio %.2f\n", suite * 1e3, suite / peer);
  std::printf("go-between     %8.1f ms   ratio %.2f\n", goBetweenRoute * 1e3,
              goBetweenRoute / peer);
  std::printf("cp + xdg-email %8.1f ms\n", peer * 1e3);
  return 0;
}
