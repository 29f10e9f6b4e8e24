// The application object of the audio tests: the one the shared test support makes before the
// first test and destroys after the last (while Qt can still take its windows and input devices
// down; an application object left to the exit handlers crashes there once a window was shown).
#pragma once

#include <QApplication>

inline QApplication& qtApp() { return *qobject_cast<QApplication*>(QCoreApplication::instance()); }
