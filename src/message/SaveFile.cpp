#include "message/SaveFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "platform/Files.h"

namespace messagefile {

namespace {

bool IsExe(const QString& name) {
  return name.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive);
}

platform::Status Failed(const QString& target, const QString& why) {
  return platform::Status::failure(QStringLiteral("Unable to write %1: %2").arg(target, why));
}

// The open QSaveFile of a target: never writes the target in place (a folder where no new file
// can be made fails the save instead of overwriting the old file piece by piece).
platform::Status Finish(QSaveFile& out, const QString& target,
                        QFileDevice::Permissions permissions) {
  if (IsExe(target)) permissions = platform::WithExecute(permissions);
  // Set on the temporary file before the rename, so the target never exists without them.
  if (!out.setPermissions(permissions)) {
    out.cancelWriting();
    return Failed(target, out.errorString());
  }
  if (!out.commit()) return Failed(target, out.errorString());
  return platform::Status::success();
}

}  // namespace

platform::Status WriteWhole(const QString& target, const QByteArray& bytes,
                            QFileDevice::Permissions permissions) {
  QSaveFile out(target);
  out.setDirectWriteFallback(false);
  if (!out.open(QIODevice::WriteOnly)) return Failed(target, out.errorString());
  if (out.write(bytes) != bytes.size()) {
    const QString why = out.errorString();
    out.cancelWriting();
    return Failed(target, why);
  }
  return Finish(out, target, permissions);
}

QStringList FilterExtensions(const QString& filter) {
  const QStringList parts = filter.split(u'|');
  QStringList out;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].isEmpty() && parts[i + 1].isEmpty()) break;  // "||" ends the filter
    const QString pattern = parts[i + 1].trimmed();
    const bool single = pattern.startsWith(QStringLiteral("*.")) && !pattern.contains(u';') &&
                        !pattern.mid(2).contains(u'*') && !pattern.mid(2).contains(u'?') &&
                        pattern.size() > 2;
    out << (single ? pattern.mid(2).toLower() : QString());
  }
  return out;
}

SaveName ResolveSaveName(const QString& typed, const QString& filter, int filterIndex) {
  const QStringList extensions = FilterExtensions(filter);
  SaveName name{typed, filterIndex};
  if (typed.isEmpty()) return name;
  const QString suffix = QFileInfo(typed).suffix().toLower();
  const bool hasName = !QFileInfo(typed).completeBaseName().isEmpty();
  if (hasName && !suffix.isEmpty()) {
    const qsizetype named = extensions.indexOf(suffix);
    if (named >= 0) {
      name.filterIndex = int(named) + 1;
      return name;
    }
  }
  if (filterIndex >= 1 && filterIndex <= extensions.size() &&
      !extensions[filterIndex - 1].isEmpty())
    name.fileName = typed + u'.' + extensions[filterIndex - 1];
  return name;
}

}  // namespace messagefile
