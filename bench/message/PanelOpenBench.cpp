// Opening a ten-minute 176x144 AVI with MP3 sound (made by the ffmpeg command line) in the real
// panel, as a second start hands it over, against ffmpeg decoding the same file's sound, in
// alternating rounds of the same run. Prints the median ratio (panel / ffmpeg) and the longest
// time the panel's interface thread went without turning its event loop while it opened the file
// (the time the panel stood unpainted), also with the sound read on the interface thread.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/vmailmain.h"
#include "platform/ManualClock.h"
#include "platform/ScriptedInteraction.h"
#include "player/media/TMediaPlayer.h"
#include "support/Figures.h"

namespace {

bool Run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
         process.exitCode() == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("CORVANA_DEVICES")) qputenv("CORVANA_DEVICES", "builtin");
  QApplication application(argc, argv);
  const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;

  const QString scratch = QStringLiteral(CORVANA_BINARY_DIR) + "/bench-scratch/panel-open";
  QDir().mkpath(scratch);
  const QString avi = scratch + "/ten_minutes_176x144.avi";
  if (!QFile::exists(avi) &&
      !Run("ffmpeg",
           {"-nostdin", "-loglevel",  "error", "-y",
            "-f",       "lavfi",      "-i",    "testsrc2=size=176x144:rate=15:duration=600",
            "-f",       "lavfi",      "-i",    "sine=frequency=440:sample_rate=44100:duration=600",
            "-c:v",     "mpeg4",      "-q:v",  "5",
            "-c:a",     "libmp3lame", "-b:a",  "128k",
            "-ac",      "2",          avi})) {
    std::fprintf(stderr, "ffmpeg could not make %s\n", qPrintable(avi));
    return 1;
  }

  QTemporaryDir root;
  const QString program = root.path() + "/prog/";
  QDir().mkpath(program + "Data/Video");
  QFile ini(program + "Skyvane.INI");
  if (!ini.open(QIODevice::WriteOnly) || ini.write("[VideoSetup]\nVdoSize=0\n") < 0) return 1;
  ini.close();
  qputenv("XDG_CONFIG_HOME", (root.path() + "/config").toLocal8Bit());

  platform::ScriptedInteraction user;
  user.install();
  platform::ManualClock clock;
  app::TSKYVANE panel(app::PanelSetup(program + "Skyvane", clock));
  panel.FormCreate(&panel);

  // The open as the panel does it (the sound read on a worker thread), and with the read left on
  // the interface thread as it was done before.
  const auto offThread = panel.MediaPlayer1->RunLongStep;
  std::vector<double> panelSeconds, ffmpegSeconds;
  qint64 longestGapMs[2] = {0, 0};  // off the interface thread, on it
  const auto open = [&](bool onInterfaceThread) {
    panel.MediaPlayer1->RunLongStep = onInterfaceThread ? nullptr : offThread;
    qint64& longest = longestGapMs[onInterfaceThread ? 1 : 0];
    QElapsedTimer sinceTurn;
    bool turned = false;
    QTimer turns;
    turns.setInterval(5);
    QObject::connect(&turns, &QTimer::timeout, [&] {
      if (turned) longest = std::max(longest, sinceTurn.elapsed());
      turned = true;
      sinceTurn.start();
    });
    turns.start();
    // The loop turns before the open, so the gap into the open is counted too.
    QEventLoop settle;
    QTimer::singleShot(20, &settle, &QEventLoop::quit);
    settle.exec();
    QElapsedTimer elapsed;
    elapsed.start();
    panel.OpenCommandLineFile(avi);
    if (turned) longest = std::max(longest, sinceTurn.elapsed());
    const double seconds = elapsed.nsecsElapsed() / 1e9;
    turns.stop();
    if (panel.session.Kind() != session::MessageKind::Avi || !user.boxes().empty()) {
      std::fprintf(stderr, "the panel did not open the AVI\n");
      std::exit(1);
    }
    return seconds;
  };
  for (int round = 0; round < rounds; ++round) {
    panelSeconds.push_back(open(false));
    const double before = open(true);

    // ffmpeg decoding the same sound.
    QElapsedTimer elapsed;
    elapsed.start();
    if (!Run("ffmpeg", {"-nostdin", "-loglevel", "error", "-i", avi, "-vn", "-f", "s16le", "-y",
                        "/dev/null"})) {
      std::fprintf(stderr, "ffmpeg could not decode the sound\n");
      return 1;
    }
    ffmpegSeconds.push_back(elapsed.nsecsElapsed() / 1e9);
    std::printf(
        "round %d: panel open %.2f s (%.2f s with the read on the interface thread), "
        "ffmpeg sound decode %.2f s\n",
        round, panelSeconds.back(), before, ffmpegSeconds.back());
  }
  std::printf("panel open / ffmpeg sound decode: %.3f (medians %.2f s / %.2f s over %d rounds)\n",
              benchsupport::Median(panelSeconds) / benchsupport::Median(ffmpegSeconds),
              benchsupport::Median(panelSeconds), benchsupport::Median(ffmpegSeconds), rounds);
  std::printf(
      "longest interface-thread gap while opening: %lld ms (%lld ms with the read on the "
      "interface thread)\n",
      static_cast<long long>(longestGapMs[0]), static_cast<long long>(longestGapMs[1]));
  return 0;
}
