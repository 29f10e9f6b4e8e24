// Saving an opened one-minute 352x288 AVI as a message through the real panel (Open from the
// command line, Save with the message entry chosen) against `vmsg convert` on the same file, in
// alternating rounds of the same run. Prints the median ratio (panel / vmsg) and the longest
// time the panel's interface thread went without turning its event loop during the saves.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/vmailmain.h"
#include "platform/ManualClock.h"
#include "platform/ScriptedInteraction.h"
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

  const QString scratch = QStringLiteral(CORVANA_BINARY_DIR) + "/bench-scratch/panel-save";
  QDir().mkpath(scratch);
  const QString avi = scratch + "/minute_352x288.avi";
  if (!QFile::exists(avi) &&
      !Run("ffmpeg",
           {"-nostdin", "-loglevel", "error", "-y",
            "-f",       "lavfi",     "-i",    "testsrc2=size=352x288:rate=15:duration=60",
            "-f",       "lavfi",     "-i",    "sine=frequency=440:sample_rate=22050:duration=60",
            "-c:v",     "mpeg4",     "-q:v",  "4",
            "-c:a",     "pcm_s16le", "-ac",   "1",
            avi})) {
    std::fprintf(stderr, "ffmpeg could not make %s\n", qPrintable(avi));
    return 1;
  }

  QTemporaryDir root;
  const QString program = root.path() + "/prog/";
  QDir().mkpath(program + "Data/Video");
  QFile::copy(QStringLiteral(CORVANA_PANEL_DIR) + "/_VExtract.exe", program + "_VExtract.exe");
  QFile ini(program + "Skyvane.INI");
  if (!ini.open(QIODevice::WriteOnly) || ini.write("[VideoSetup]\nVdoSize=1\n") < 0) return 1;
  ini.close();
  qputenv("XDG_CONFIG_HOME", (root.path() + "/config").toLocal8Bit());

  platform::ScriptedInteraction user;
  user.install();
  platform::ManualClock clock;
  app::TSKYVANE panel(app::PanelSetup(program + "Skyvane", clock));
  panel.FormCreate(&panel);

  std::vector<double> panelSeconds, vmsgSeconds;
  qint64 longestGapMs = 0;
  for (int round = 0; round < rounds; ++round) {
    // The panel: open, then save as a message.
    panel.OpenCommandLineFile(avi);
    if (panel.session.Kind() != session::MessageKind::Avi) {
      std::fprintf(stderr, "the panel did not open the AVI\n");
      return 1;
    }
    const QString target = root.path() + QStringLiteral("/panel%1.exe").arg(round);
    user.chooseFile(target, 2);
    QElapsedTimer sinceTurn;
    bool turned = false;
    QTimer turns;
    turns.setInterval(5);  // a busy zero timer would take a core from the converter
    QObject::connect(&turns, &QTimer::timeout, [&] {
      if (turned) longestGapMs = std::max(longestGapMs, sinceTurn.elapsed());
      turned = true;
      sinceTurn.start();
    });
    turns.start();
    QElapsedTimer elapsed;
    elapsed.start();
    panel.TransparentButton_SaveClick(&panel);
    panelSeconds.push_back(elapsed.nsecsElapsed() / 1e9);
    turns.stop();
    if (panel.message.SavedFile != target) {
      std::fprintf(stderr, "the panel did not save %s\n", qPrintable(target));
      return 1;
    }

    // The command line on the same file.
    elapsed.start();
    if (!Run(QStringLiteral(CORVANA_PANEL_DIR) + "/vmsg",
             {"convert", avi, "-o", root.path() + QStringLiteral("/vmsg%1.exe").arg(round)})) {
      std::fprintf(stderr, "vmsg convert failed\n");
      return 1;
    }
    vmsgSeconds.push_back(elapsed.nsecsElapsed() / 1e9);
    std::printf("round %d: panel %.2f s, vmsg convert %.2f s\n", round, panelSeconds.back(),
                vmsgSeconds.back());
  }
  std::printf("panel save / vmsg convert: %.3f (medians %.2f s / %.2f s over %d rounds)\n",
              benchsupport::Median(panelSeconds) / benchsupport::Median(vmsgSeconds),
              benchsupport::Median(panelSeconds), benchsupport::Median(vmsgSeconds), rounds);
  std::printf("longest interface-thread gap during the saves: %lld ms\n",
              static_cast<long long>(longestGapMs));
  return 0;
}
