// From Stop to Play enabled after a long recording in the real panel: a message recording of
// MINUTES (5 by default) at 640x480 with sound, made on the manual clock with the built-in sound
// card and a grainy camera (the test pattern with noise of GRAIN over every colour value, so the
// pictures compress about as badly as a real camera's), then Stop, timed on the wall clock until
// the panel holds the message and offers Play. Against `cp` of the assembled message (the very
// bytes the panel holds, which Save would write) in the same run: ROUNDS recordings, each
// followed by three copies; medians of both. Every timed step starts after `sync`, so neither
// side pays for the other's writing. Prints the ratio (panel / cp) and the longest time the
// interface thread went without turning its event loop between Stop and Play.
// Usage: bench_stop_to_play [minutes] [rounds] [grain]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/vmailmain.h"
#include "controls/TTransparentButton.h"
#include "platform/MessageWindow.h"
#include "support/Figures.h"
#include "support/RecordingRig.h"

namespace {

using benchsupport::RecordingRig;

constexpr int kCopiesPerRound = 3;

// Seconds `cp` takes to copy `source` to `target` (negative when it fails).
double TimedCopy(const QString& source, const QString& target) {
  QFile::remove(target);
  sync();
  QElapsedTimer elapsed;
  elapsed.start();
  QProcess cp;
  cp.start(QStringLiteral("cp"), {source, target});
  if (!cp.waitForFinished(-1) || cp.exitStatus() != QProcess::NormalExit || cp.exitCode() != 0)
    return -1;
  const double seconds = elapsed.nsecsElapsed() / 1e9;
  QFile::remove(target);
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const int minutes = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
  const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 2;
  const int grain = argc > 3 ? std::clamp(atoi(argv[3]), 0, 255) : 96;

  const QString scratch = QStringLiteral(CORVANA_BINARY_DIR) + "/bench-scratch";
  QDir().mkpath(scratch);
  QTemporaryDir root(scratch + "/stop-to-play-XXXXXX");
  if (!root.isValid()) {
    std::fprintf(stderr, "no scratch folder in %s\n", qPrintable(scratch));
    return 1;
  }
  const QString program = root.path() + "/prog/";
  QDir().mkpath(root.path() + "/config");
  qputenv("XDG_CONFIG_HOME", (root.path() + "/config").toLocal8Bit());
  if (!RecordingRig::PrepareProgramFolder(program, "[VideoSetup]\nVdoSize=2\nRecordExe=1\n")) {
    std::fprintf(stderr, "cannot prepare %s\n", qPrintable(program));
    return 1;
  }
  RecordingRig rig(grain);

  int status = 0;
  {
    app::TSKYVANE panel(app::PanelSetup(program + "Skyvane", rig.clock));
    panel.FormCreate(&panel);
    panel.show();
    RecordingRig::Settle();
    if (!panel.transport.VideoOn || !panel.transport.AudioOn) {
      std::fprintf(stderr, "live video and sound are not on\n");
      return 1;
    }

    std::vector<double> panelSeconds;
    std::vector<double> cpSeconds;
    qint64 longestGapMs = 0;
    double messageMb = 0;
    for (int round = 0; round < rounds && status == 0; ++round) {
      // The recording, on the manual clock: as many pictures and as much sound as real minutes.
      panel.TransparentButton_RecordClick(panel.TransparentButton_Record);
      RecordingRig::Settle();
      const uint32_t recordMs = uint32_t(minutes) * 60000u;
      QElapsedTimer making;
      making.start();
      rig.RecordUntil([&](uint32_t elapsed) { return elapsed >= recordMs; });
      std::printf(
          "round %d: recorded %d min at 640x480 in %.1f s: pictures %.1f MB, sound %.1f MB\n",
          round + 1, minutes, making.nsecsElapsed() / 1e9,
          QFileInfo(program + "ovAviFile.dat").size() / 1048576.0,
          QFileInfo(program + "ovAudio.dat").size() / 1048576.0);

      // Stop, then the wall clock until Play is offered; the interface thread's longest gap too.
      sync();
      QElapsedTimer elapsed;
      QElapsedTimer sinceTurn;
      elapsed.start();
      sinceTurn.start();
      panel.TransparentButton_StopClick(panel.TransparentButton_Stop);
      longestGapMs = std::max(longestGapMs, sinceTurn.elapsed());
      while (!(panel.TransparentButton_Play->isEnabled() &&
               panel.session.Kind() == session::MessageKind::Message) &&
             elapsed.elapsed() < 600000) {
        sinceTurn.start();
        platform::ProcessPostedMessages();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        longestGapMs = std::max(longestGapMs, sinceTurn.elapsed());
      }
      panelSeconds.push_back(elapsed.nsecsElapsed() / 1e9);
      if (!panel.TransparentButton_Play->isEnabled() ||
          panel.session.Kind() != session::MessageKind::Message || !panel.session.HeldBytes()) {
        std::fprintf(stderr, "the panel never offered Play after Stop\n");
        status = 1;
        break;
      }

      // The message as the panel assembled it, copied by cp.
      const QString assembled = root.path() + "/assembled.exe";
      QFile file(assembled);
      const QByteArray& bytes = *panel.session.HeldBytes();
      if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write the assembled message\n");
        status = 1;
        break;
      }
      file.close();
      messageMb = bytes.size() / 1048576.0;
      for (int i = 0; i < kCopiesPerRound; ++i)
        cpSeconds.push_back(TimedCopy(assembled, root.path() + "/copy.exe"));
      QFile::remove(assembled);
      std::printf("round %d: Stop -> Play %.3f s, cp of the %.1f MB message %.3f %.3f %.3f s\n",
                  round + 1, panelSeconds.back(), messageMb, cpSeconds[cpSeconds.size() - 3],
                  cpSeconds[cpSeconds.size() - 2], cpSeconds.back());
      std::fflush(stdout);
    }
    if (status == 0 && *std::min_element(cpSeconds.begin(), cpSeconds.end()) < 0) {
      std::fprintf(stderr, "cp failed\n");
      status = 1;
    }
    if (status == 0) {
      const double stop = benchsupport::Median(panelSeconds);
      const double cp = benchsupport::Median(cpSeconds);
      std::printf(
          "Stop -> Play enabled %.3f s (median of %zu); cp of the %.1f MB message %.3f s "
          "(median of %zu)\n",
          stop, panelSeconds.size(), messageMb, cp, cpSeconds.size());
      std::printf("stop-to-play / cp: %.2f (target <= 2)\n", stop / cp);
      std::printf("longest interface-thread gap between Stop and Play: %lld ms\n",
                  static_cast<long long>(longestGapMs));
    }
  }
  return status;
}
