/*
 * Finds the suite's shared settings file and reads one flag from it. The file is opened again on
 * every call.
 */
#include "snapshot/SuiteSettings.h"

#include <QDir>
#include <QFileInfo>

#include "platform/IniFile.h"

namespace snapshot {

QString SuiteIniPath() {
  QString folder = qEnvironmentVariable("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME counts as unset, so the path never depends on the current
  // directory.
  if (folder.isEmpty() || !QFileInfo(folder).isAbsolute())
    folder = QDir::homePath() + QStringLiteral("/.config");
  return QDir(folder).filePath(QStringLiteral("Olvenna.ini"));
}

bool ReadSnapshotEnabled() {
  const platform::IniFile suite(SuiteIniPath());
  return suite.readBool(QStringLiteral("Function"), QStringLiteral("Snapshot"), true);
}

}  // namespace snapshot
