// Times a round of layout changes of the real panel (Small -> Big -> VGA -> Small, each with a
// repaint) over the default skin set, against reading the same pictures and masks with
// QImageReader, and prints the ratio (ours / reading; the layouts aim at 2 or below).
#include <QApplication>
#include <QDir>
#include <QImageReader>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app/vmailmain.h"
#include "platform/ManualClock.h"

namespace {

// Keeps the fastest of the timed runs, so a single slow run does not count. With zero runs it
// would return 1e30, which main prevents by raising the count to at least 1.
template <typename F>
double bestSeconds(int runs, F f) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    f();
    best = std::min(
        best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

// Copies only the plain files at the top level of from; mkpath also succeeds when to already
// exists.
bool copyFolder(const QString& from, const QString& to) {
  if (!QDir().mkpath(to)) return false;
  for (const QString& name : QDir(from).entryList(QDir::Files))
    if (!QFile::copy(from + u'/' + name, to + u'/' + name)) return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // The first argument, if given, is the run count; a non-number makes atoi give 0, which is
  // raised to 1. The default is 10.
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  // Offscreen needs no display. Values the caller has already set are kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("CORVANA_DEVICES")) qputenv("CORVANA_DEVICES", "builtin");
  QApplication application(argc, argv);
  QTemporaryDir root;
  const QString folder = root.path() + QStringLiteral("/prog/");
  // Points the per-user config location at the temporary folder, which QTemporaryDir removes when
  // it goes out of scope.
  qputenv("XDG_CONFIG_HOME", root.path().toLocal8Bit());
  for (const char* sub : {"Bmp", "CtrlBmp", "Cursors"})
    if (!copyFolder(QStringLiteral(CORVANA_PANEL_DIR "/") + QString::fromLatin1(sub),
                    folder + QString::fromLatin1(sub))) {
      std::fprintf(stderr, "cannot copy the default skins from %s\n", CORVANA_PANEL_DIR);
      return 1;
    }
  platform::ManualClock clock;
  app::TSKYVANE panel(app::PanelSetup(folder + QStringLiteral("Skyvane"), clock));
  panel.FormCreate(&panel);
  panel.show();
  // Each step sets the size, reapplies the layout and repaints at once, so painting is part of the
  // measured time.
  auto layout = [&](int size) {
    panel.shell.VdoSize = size;
    panel.ApplyLayout();
    panel.repaint();
  };
  const double ours = bestSeconds(runs, [&] {
    layout(1);
    layout(2);
    layout(0);
  });
  const QStringList files = {"Dravik-BigCapture.bmp",
                             "Dravik-BigOption.bmp",
                             "BigMask.bmp",
                             "VgaMask.bmp",
                             "Dravik-VgaCapture.bmp",
                             "Dravik-SmallCapture.bmp",
                             "Dravik-SmallOption.bmp",
                             "SmallMask.bmp"};
  // The image sizes are summed so the reads have an observable result; the exit status is 1 when
  // every read gave an empty image.
  qint64 pixels = 0;
  const double reading = bestSeconds(runs, [&] {
    for (const QString& f : files) {
      QImageReader reader(folder + QStringLiteral("Bmp/") + f);
      pixels += reader.read().sizeInBytes();
    }
  });
  std::printf(
      "layout round Small->Big->VGA->Small: ours %.2f ms, reading its %lld pictures %.2f ms\n",
      ours * 1e3, static_cast<long long>(files.size()), reading * 1e3);
  std::printf("ratio ours/reading: %.2f\n", ours / reading);
  return pixels > 0 ? 0 : 1;
}
