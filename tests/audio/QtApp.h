// One application object for the audio tests, created on first use on the test thread (widgets
// and posted messages need it).
#pragma once

#include <QApplication>

inline QApplication& qtApp() {
  static int argc = 1;
  static char name[] = "audio_tests";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}
