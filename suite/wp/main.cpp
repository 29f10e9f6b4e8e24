// _wp.exe: the wave player program. Runs without a visible window until asked to close, and
// ends with the process that started it.
#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

#include <sys/prctl.h>
#include <csignal>

#include "wp/WavePlayer.h"

int main(int argc, char** argv) {
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  QCoreApplication application(argc, argv);
  wp::WavePlayer player;
  player.onClose = [] {
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
  };
  const platform::Status registered = player.registerWindow();
  if (!registered) {
    std::fprintf(stderr, "_wp.exe: %s\n", qPrintable(registered.error()));
    return 1;
  }
  return application.exec();
}
