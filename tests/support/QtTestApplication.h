// The application object of a test program that links corvana_test_qtapp: made before the first
// test and destroyed after the last (while Qt can still take its windows and input devices down;
// an application object left to the exit handlers crashes there once a window was shown).
#pragma once

#include <QApplication>

namespace corvana::test {

// The running application; the test program's environment made it before the first test.
inline QApplication& qtApp() { return *qobject_cast<QApplication*>(QCoreApplication::instance()); }

}  // namespace corvana::test
