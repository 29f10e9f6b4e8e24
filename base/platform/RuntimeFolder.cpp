/*
 * Picks the runtime folder under a mutex and, on every call, creates it or checks the folder
 * already there, so a folder changed between calls is checked again. SetRuntimeFolder only
 * replaces the chosen path; the next RuntimeFolder call validates it.
 */
#include "platform/RuntimeFolder.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

std::mutex& folderMutex() {
  static std::mutex mutex;
  return mutex;
}

QString& chosenFolder() {
  static QString folder;
  return folder;
}

QString defaultFolder() {
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QDir(QFile::decodeName(runtime)).exists())
    return QFile::decodeName(runtime) + QStringLiteral("/corvana");
  return QDir::tempPath() + QStringLiteral("/corvana-") + QString::number(::getuid());
}

// Creates the folder with mode 0700 or checks that the existing one is ours and private.
bool makePrivate(const QString& folder) {
  const QByteArray native = QFile::encodeName(folder);
  if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) return false;
  struct stat info {};
  // lstat does not follow a symbolic link, so a link in the folder's place fails the S_ISDIR test,
  // as does a folder owned by another user.
  if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
      info.st_uid != ::getuid())
    return false;
  // An existing folder that lets the group or others in is narrowed to 0700 instead of being
  // rejected.
  if ((info.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0) return false;
  return true;
}

}  // namespace

std::optional<QString> RuntimeFolder() {
  std::lock_guard lock(folderMutex());
  const QString folder = chosenFolder().isEmpty() ? defaultFolder() : chosenFolder();
  if (!makePrivate(folder)) return std::nullopt;
  return folder;
}

void SetRuntimeFolder(const QString& folder) {
  std::lock_guard lock(folderMutex());
  chosenFolder() = folder;
}

}  // namespace platform
