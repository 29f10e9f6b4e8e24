/*
 * Finds the suite's companion programs in the program folder and brings up a companion's window,
 * starting the program when no window of its class exists yet. CompanionPath is the one check that
 * CompanionPresent and FindOrStartCompanion both use; after a start, FindOrStartCompanion polls
 * for the window until it appears or the wait runs out.
 */
#include "outside/Companions.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include "platform/Files.h"

#include <algorithm>

namespace outside {

QString CompanionPath(const QString& programFolder, const QString& name) {
  // A name with a folder part would look outside the program folder.
  if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\')) return {};
  const QString path = platform::ResolveCaseInsensitive(programFolder, name);
  // A folder, or no entry at all, gives an empty path, so only a regular file counts as present.
  return QFileInfo(path).isFile() ? path : QString();
}

bool CompanionPresent(const QString& programFolder, const QString& name) {
  return !CompanionPath(programFolder, name).isEmpty();
}

CompanionWindow FindOrStartCompanion(const QString& programFolder, const QString& name,
                                     const QString& windowClass, int waitMs) {
  CompanionWindow result;
  result.window = platform::FindWindow(windowClass, QString());
  if (result.window) return result;

  QString program = CompanionPath(programFolder, name);
  if (program.isEmpty()) program = QDir(programFolder).filePath(name);  // fails to start: not found
  result.started = true;
  // Starts with no arguments, in the folder that holds the program.
  result.startResult = platform::StartProgram(program, {}, QFileInfo(program).absolutePath());
  if (result.startFailed()) return result;

  QElapsedTimer waited;
  waited.start();
  while (true) {
    result.window = platform::FindWindow(windowClass, QString());
    // With waitMs zero or less, the window gets one look right after the start and no wait.
    if (result.window || waited.elapsed() >= waitMs) return result;
    // Sleeps one poll interval, or only what remains of the wait and at least 1 ms; e.g. waitMs
    // 10000 with 9980 ms gone sleeps 20 ms rather than 50.
    QThread::msleep(static_cast<unsigned long>(
        std::min<qint64>(kCompanionWindowPollMs, std::max<qint64>(1, waitMs - waited.elapsed()))));
  }
}

}  // namespace outside
