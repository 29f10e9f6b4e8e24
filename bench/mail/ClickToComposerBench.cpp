// bench_mail_click [MEGABYTES] [ROUNDS] [GRAIN]: from the click on Send Mail in the real panel
// (offscreen, built-in devices) to the start of the desktop's mail client, with the panel holding
// a video message of MEGABYTES (50 by default) it has just recorded from a grainy camera, through
// route 0 (the suite's mail program) and route 1 (the mail go-between), against `cp` of the
// message file plus `xdg-email --attach` of the copy. Every side ends at the same stand-in
// client's own note of its start (see StandInMailDesktop), with the real mail programs of the
// build. Each route is clicked once first to start its program (reported apart); then ROUNDS
// (5) alternating rounds of route 0, route 1 and the peer; medians. Every timed step starts
// after `sync`. A ratio above 1 means the panel takes longer.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <unistd.h>

#include "app/ControlPanel.h"
#include "app/Skyvane.h"
#include "app/vmailmain.h"
#include "controls/TTransparentButton.h"
#include "mailprotocols/OvMailProtocol.h"
#include "platform/MessageWindow.h"
#include "platform/ScriptedInteraction.h"
#include "platform/WindowRegistry.h"
#include "support/Figures.h"
#include "support/RecordingRig.h"
#include "support/StandInMailDesktop.h"

namespace {

using benchsupport::RecordingRig;
using benchsupport::StandInMailDesktop;

constexpr int kGuardMs = 60000;

// The file the client was asked to attach (its -compose attachment='URL' field), or empty.
QString AttachedFile(const QStringList& arguments) {
  const qsizetype at = arguments.indexOf(QStringLiteral("-compose"));
  if (at < 0 || at + 1 >= arguments.size()) return {};
  const QString& fields = arguments[at + 1];
  const qsizetype start = fields.indexOf(QStringLiteral("attachment='"));
  if (start < 0) return {};
  const qsizetype from = start + 12;
  const qsizetype end = fields.indexOf(u'\'', from);
  return end < 0 ? QString() : QUrl(fields.mid(from, end - from)).toLocalFile();
}

// A left click in the middle of `button`, as the window system delivers it.
void Click(QWidget* button) {
  const QPointF at(button->width() / 2.0, button->height() / 2.0);
  const QPointF global = button->mapToGlobal(at);
  QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(button, &press);
  QApplication::sendEvent(button, &release);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const qint64 megabytes = argc > 1 ? std::max(1, atoi(argv[1])) : 50;
  const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
  const int grain = argc > 3 ? std::clamp(atoi(argv[3]), 0, 255) : 96;

  const QString scratch = QStringLiteral(CORVANA_BINARY_DIR) + "/bench-scratch";
  QDir().mkpath(scratch);
  QTemporaryDir root(scratch + "/mail-click-XXXXXX");
  if (!root.isValid()) return 1;
  StandInMailDesktop desktop(root.path());
  const QString program = root.path() + "/prog/";
  const bool ready =
      desktop.ready() &&
      RecordingRig::PrepareProgramFolder(
          program, "[VideoSetup]\nVdoSize=2\nRecordExe=1\nMailClient=0\nShowSetup=0\n") &&
      StandInMailDesktop::CopyMailPrograms(program);
  if (!ready) {
    std::fprintf(stderr, "bench_mail_click: cannot prepare %s\n", qPrintable(root.path()));
    return 1;
  }
  RecordingRig rig(grain);
  platform::ScriptedInteraction& user = rig.user;

  int status = 0;
  {
    app::StartArguments arguments;
    arguments.showSplash = false;
    std::unique_ptr<app::TSKYVANE> started =
        app::StartFirstInstance(arguments, app::PanelSetup(program + "Skyvane", rig.clock));
    if (!started) return 1;
    app::TSKYVANE& panel = *started;
    RecordingRig::Settle();

    // The message: recorded until its working files hold the size asked for, then stopped.
    panel.TransparentButton_RecordClick(panel.TransparentButton_Record);
    RecordingRig::Settle();
    const qint64 wanted = megabytes << 20;
    auto recorded = [&] {
      return QFileInfo(program + "ovAviFile.dat").size() +
             QFileInfo(program + "ovAudio.dat").size();
    };
    rig.RecordUntil([&](uint32_t elapsed) { return recorded() >= wanted && elapsed % 1000 == 0; });
    panel.TransparentButton_StopClick(panel.TransparentButton_Stop);
    QElapsedTimer waited;
    waited.start();
    while (!(panel.session.Kind() == session::MessageKind::Message && panel.session.HeldBytes() &&
             panel.TransparentButton_Play->isEnabled()) &&
           waited.elapsed() < 600000)
      RecordingRig::Settle();
    if (panel.session.Kind() != session::MessageKind::Message || !panel.session.HeldBytes()) {
      std::fprintf(stderr, "bench_mail_click: the recording did not end in a message\n");
      return 1;
    }
    const QByteArray& bytes = *panel.session.HeldBytes();
    const QString message = root.path() + "/saved/message.exe";
    QDir().mkpath(root.path() + "/saved");
    QFile saved(message);
    if (!saved.open(QIODevice::WriteOnly) || saved.write(bytes) != bytes.size()) return 1;
    saved.close();
    std::printf("message of %.1f MB (%s), recorded at 640x480\n", bytes.size() / 1048576.0,
                qPrintable(panel.Label_Time->text()));

    // The Send Mail button the user sees: the panel's, or the controller's in the VGA layout.
    QWidget* sendMail = panel.TransparentButton_SendMail;
    auto* controller = qobject_cast<app::TControler*>(panel.Controler.data());
    if (sendMail->isHidden() && controller) sendMail = controller->TransparentButtonSendMail;
    if (sendMail->isHidden() || !sendMail->isEnabled()) {
      std::fprintf(stderr, "bench_mail_click: no Send Mail button to click\n");
      return 1;
    }

    const QString copies = program + "Data/Mail";
    // Leaves no attachment or companion copy behind, so every round writes its own.
    auto tidy = [&] {
      QDir(copies).removeRecursively();
      for (const QString& name :
           QDir(program + "Data/Video").entryList({QStringLiteral("_m_*")}, QDir::Files))
        QFile::remove(program + "Data/Video/" + name);
      sync();
    };
    // Seconds from the click to the client's start; negative when something failed.
    auto clickRoute = [&](int route) -> double {
      tidy();
      panel.mail.MailClient = route;
      const int64_t clicked = StandInMailDesktop::NowNs();
      Click(sendMail);
      const StandInMailDesktop::ClientRun run = desktop.waitForClient(kGuardMs);
      // The go-between's round ends with its reply, which gives the panel back.
      QElapsedTimer reply;
      reply.start();
      while (!panel.isEnabled() && reply.elapsed() < kGuardMs) {
        platform::ProcessPostedMessages();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
      }
      const QString attached = AttachedFile(run.arguments);
      if (run.startedNs < clicked || !panel.isEnabled() ||
          QFileInfo(attached).size() != bytes.size()) {
        std::fprintf(stderr,
                     "bench_mail_click: route %d: client %s, attachment '%s' (%lld bytes)\n", route,
                     run.startedNs < 0 ? "never started" : "started", qPrintable(attached),
                     static_cast<long long>(QFileInfo(attached).size()));
        return -1;
      }
      return double(run.startedNs - clicked) / 1e9;
    };
    const QString peerCopy = root.path() + "/peer/message.exe";
    QDir().mkpath(root.path() + "/peer");
    auto peer = [&]() -> double {
      QFile::remove(peerCopy);
      sync();
      const int64_t begun = StandInMailDesktop::NowNs();
      if (QProcess::execute(QStringLiteral("cp"), {message, peerCopy}) != 0) return -1;
      if (QProcess::execute(QStringLiteral("xdg-email"),
                            {QStringLiteral("--subject"), QStringLiteral("Video message"),
                             QStringLiteral("--attach"), peerCopy}) != 0)
        return -1;
      const StandInMailDesktop::ClientRun run = desktop.waitForClient(kGuardMs);
      return run.startedNs < begun ? -1 : double(run.startedNs - begun) / 1e9;
    };

    const double firstSuite = clickRoute(0);
    const double firstGoBetween = clickRoute(1);
    std::vector<double> suite, goBetween, peers;
    for (int round = 0; round < rounds && status == 0; ++round) {
      suite.push_back(clickRoute(0));
      goBetween.push_back(clickRoute(1));
      peers.push_back(peer());
      std::printf("round %d: route 0 %.1f ms, route 1 %.1f ms, cp + xdg-email %.1f ms\n", round + 1,
                  suite.back() * 1e3, goBetween.back() * 1e3, peers.back() * 1e3);
      std::fflush(stdout);
      for (const std::vector<double>* side : {&suite, &goBetween, &peers})
        if (side->back() < 0) status = 1;
    }
    tidy();
    if (firstSuite < 0 || firstGoBetween < 0) status = 1;
    if (status == 0) {
      const double cp = benchsupport::Median(peers);
      std::printf("first clicks (starting the program): route 0 %.1f ms, route 1 %.1f ms\n",
                  firstSuite * 1e3, firstGoBetween * 1e3);
      std::printf(
          "click -> composer, median of %d: route 0 %.1f ms (ratio %.2f), route 1 %.1f ms "
          "(ratio %.2f); cp + xdg-email %.1f ms (target <= 1.2)\n",
          rounds, benchsupport::Median(suite) * 1e3, benchsupport::Median(suite) / cp,
          benchsupport::Median(goBetween) * 1e3, benchsupport::Median(goBetween) / cp, cp * 1e3);
    }
    if (user.unexpectedCount() > 0 || !user.boxes().empty()) {
      std::fprintf(stderr, "bench_mail_click: the panel showed %zu boxes\n", user.boxes().size());
      for (const auto& box : user.boxes()) std::fprintf(stderr, "  %s\n", qPrintable(box.text));
      status = 1;
    }
  }
  // The go-between ends with the panel's window; the mail program stays unless told.
  const platform::RemoteWindow mailProgram =
      platform::FindWindow(QString::fromLatin1(mailprotocols::kOvMailClass), {});
  if (const int pid = mailProgram.address().section(u'/', -1).section(u'-', 0, 0).toInt(); pid > 0)
    ::kill(pid, SIGTERM);
  return status;
}
