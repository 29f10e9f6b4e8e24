// bench_mail_handoff [MEGABYTES]: from the panel's request to the mail client's start, for a
// message of 50 MB by default, through the mail program (copy-data 1963) and through the
// go-between (copy-data 0, until its reply), against `cp` of the file plus
// `xdg-email --attach` of the copy, all to the same stand-in client (a script that notes its
// start and arguments, see StandInMailDesktop) named by a mimeapps.list of our own. The mail
// programs run already, as after the first mail. Best of five each; a ratio above 1 means we take
// longer.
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
#include "support/StandInMailDesktop.h"

namespace {

constexpr int kRounds = 5;
constexpr int kGuardMs = 60000;

// Only work is timed; before runs outside the clock to reset state. The first round replaces the
// 1e30 start value, and any failing before or work ends the whole measurement with -1.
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
  // A missing argument gives 50, and a zero, negative or non-numeric one becomes 1 MB.
  const qint64 megabytes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
  QTemporaryDir root;
  if (!root.isValid()) return 1;
  const QString program = root.filePath("program") + u'/';
  benchsupport::StandInMailDesktop desktop(root.path());
  const QString message = program + QStringLiteral("Data/Video/_m_1C.exe");
  // The shift turns megabytes into bytes: 50 << 20 is 52428800.
  QByteArray bytes(static_cast<qsizetype>(megabytes << 20), Qt::Uninitialized);
  // Each byte comes only from its index, so the file's content is the same in every run.
  for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 + (i >> 12));
  QDir().mkpath(program + QStringLiteral("Data/Video"));
  QFile file(message);
  if (!desktop.ready() || !benchsupport::StandInMailDesktop::CopyMailPrograms(program) ||
      !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
    std::fprintf(stderr, "bench_mail_handoff: cannot prepare %s\n", qPrintable(root.path()));
    return 1;
  }
  file.close();
  auto clientStarted = [&] { return desktop.waitForClient(kGuardMs).startedNs >= 0; };

  platform::MessageWindow panel;
  int replies = 0;
  // Only a document-done message that carries no data counts as a reply; the go-between round
  // waits for this counter to rise.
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
  // The go-between is told the panel's window value and must answer 0, or the bench stops before
  // any round.
  if (!mail.window || !goBetween.window ||
      platform::SendMessage(goBetween.window, mailprotocols::kOvMapiInit, panelValue, 0) != 0) {
    std::fprintf(stderr, "bench_mail_handoff: the mail programs did not come up\n");
    return 1;
  }
  const QByteArray path = message.toUtf8();
  // The mail program is sent the path with a terminating zero byte, the go-between without it.
  const std::vector<uint8_t> withZero = [&] {
    std::vector<uint8_t> v(path.begin(), path.end());
    v.push_back(0);
    return v;
  }();
  const std::vector<uint8_t> withoutZero(path.begin(), path.end());
  const QString copies = program + QStringLiteral("Data/Mail");
  // Before each of the first two routes the mail copies folder is removed; a folder that does not
  // exist also counts as cleared.
  auto clearCopies = [&] { return QDir(copies).removeRecursively() || !QDir(copies).exists(); };

  const double suite = best(clearCopies, [&] {
    platform::SendCopyData(mail.window,
                           platform::CopyData{mailprotocols::kOvMailVideo, withZero, panelValue});
    return clientStarted();
  });
  // The go-between's time runs until both the client has started and the reply has arrived.
  // processEvents lets the panel's handler raise replies, which is compared with its value before
  // the send.
  const double goBetweenRoute = best(clearCopies, [&] {
    const int before = replies;
    if (platform::SendCopyData(goBetween.window, platform::CopyData{mailprotocols::kOvMapiDocument,
                                                                    withoutZero, panelValue}) != 0)
      return false;
    if (!clientStarted()) return false;
    QElapsedTimer waited;
    waited.start();
    while (replies == before && waited.elapsed() < kGuardMs)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return replies > before;
  });
  const QString peerCopy = root.filePath("peer/_m_1C.exe");
  // The folder is made and the last round's copy removed before each round, so cp always writes a
  // new file.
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
        return clientStarted();
      });

  platform::UnregisterWindow(&panel);
  // The part of the mail window's address after the last '/' and before the first '-' is read as a
  // process id and sent SIGTERM when positive.
  if (const int pid = mail.window.address().section(u'/', -1).section(u'-', 0, 0).toInt(); pid > 0)
    ::kill(pid, SIGTERM);
  // A failed route returns -1; peer must also be above 0 because it divides both ratios.
  if (suite < 0 || goBetweenRoute < 0 || peer <= 0) {
    std::fprintf(stderr, "bench_mail_handoff: a run failed\n");
    return 1;
  }
  std::printf("message %lld MB, best of %d\n", static_cast<long long>(megabytes), kRounds);
  // For example 120 ms against a peer of 100 ms prints ratio 1.20.
  std::printf("mail program   %8.1f ms   ratio %.2f\n", suite * 1e3, suite / peer);
  std::printf("go-between     %8.1f ms   ratio %.2f\n", goBetweenRoute * 1e3,
              goBetweenRoute / peer);
  std::printf("cp + xdg-email %8.1f ms\n", peer * 1e3);
  return 0;
}
