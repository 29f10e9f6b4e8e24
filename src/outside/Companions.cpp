#include "outside/Companions.h"

#include <QFileInfo>

#include "platform/Files.h"

namespace outside {

QString CompanionPath(const QString& programFolder, const QString& name) {
  // A name with a folder part would look outside the program folder.
  if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\')) return {};
  const QString path = platform::ResolveCaseInsensitive(programFolder, name);
  return QFileInfo(path).isFile() ? path : QString();
}

bool CompanionPresent(const QString& programFolder, const QString& name) {
  return !CompanionPath(programFolder, name).isEmpty();
}

}  // namespace outside
