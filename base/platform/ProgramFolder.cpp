/*
 * Works out the program's folders from the program file's path and an environment, and makes
 * folders that are missing. FoldersOfProgram checks the marker beside the program; without it
 * every root is the program folder, and with it the data, state and settings roots come from
 * XdgFolder. The path helpers split on the last '/' only, so they take the paths as given.
 */
#include "platform/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

QString WithSlash(QString folder) {
  if (!folder.endsWith(u'/')) folder += u'/';
  return folder;
}

// The home folder: $HOME, else the user's entry in the password database.
QString HomeFolder(const QProcessEnvironment& environment) {
  const QString home = environment.value(QStringLiteral("HOME"));
  if (!home.isEmpty()) return home;
  // Used only when HOME is empty; the root folder is the last resort when the user has no password
  // entry either.
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
    return QFile::decodeName(entry->pw_dir);
  return QDir::rootPath();
}

// An XDG base folder: the variable when it holds an absolute path (a relative one is invalid and
// ignored), else `fallback` below the home folder; with the program's own folder below it.
QString XdgFolder(const QProcessEnvironment& environment, const char* variable,
                  const char* fallback) {
  QString base = environment.value(QString::fromLatin1(variable));
  // Example: with XDG_DATA_HOME unset and HOME "/home/u", this gives "/home/u/.local/share", which
  // becomes "/home/u/.local/share/corvana/".
  if (base.isEmpty() || !QDir::isAbsolutePath(base))
    base = HomeFolder(environment) + u'/' + QString::fromLatin1(fallback);
  return WithSlash(QDir::cleanPath(base) + u'/' + QString::fromLatin1(kUserFolderName));
}

}  // namespace

ProgramFolders FoldersOfProgram(const QString& programFile,
                                const QProcessEnvironment& environment) {
  ProgramFolders folders;
  folders.program = FolderOfFile(programFile);
  folders.installed =
      QFileInfo::exists(folders.program + QString::fromLatin1(kInstalledLayoutMarker));
  // Run from a build folder, data and working files stay beside the program and the settings file
  // is the program file's own name with ".INI".
  if (!folders.installed) {
    folders.data = folders.program;
    folders.state = folders.program;
    folders.settingsFile = SettingsFileOf(programFile);
    return folders;
  }
  folders.data = XdgFolder(environment, "XDG_DATA_HOME", ".local/share");
  folders.state = XdgFolder(environment, "XDG_STATE_HOME", ".local/state");
  // The installed settings file keeps the program's name in the config folder:
  // "/opt/panel/Skyvane" gives "<config>/corvana/Skyvane.INI".
  folders.settingsFile = SettingsFileOf(XdgFolder(environment, "XDG_CONFIG_HOME", ".config") +
                                        QFileInfo(programFile).fileName());
  return folders;
}

ProgramFolders RunningProgramFolders() {
  return FoldersOfProgram(QCoreApplication::applicationFilePath(),
                          QProcessEnvironment::systemEnvironment());
}

QString ProgramFolder() { return FolderOfFile(QCoreApplication::applicationFilePath()); }

QString FolderOfFile(const QString& file) {
  const qsizetype slash = file.lastIndexOf(u'/');
  // A path without any '/' gives an empty folder rather than ".".
  return slash < 0 ? QString() : file.left(slash + 1);
}

QString SettingsFileOf(const QString& file) {
  const qsizetype slash = file.lastIndexOf(u'/');
  const qsizetype dot = file.lastIndexOf(u'.');
  // Only a dot after the last slash counts as an extension: "/opt/v1.2/prog" gives
  // "/opt/v1.2/prog.INI", while "/a/b.tar.gz" gives "/a/b.tar.INI".
  const QString stem = dot > slash ? file.left(dot) : file;
  return stem + QStringLiteral(".INI");
}

Status MakeUserFolder(const QString& folder) {
  const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
  const auto failed = [&](const QString& where, int error) {
    return Status::failure(
        QStringLiteral("The folder %1 cannot be made: %2")
            .arg(QDir::toNativeSeparators(where), QString::fromLocal8Bit(std::strerror(error))));
  };
  if (QFileInfo(clean).isDir()) return Status::success();
  const QString parent = QFileInfo(clean).absolutePath();
  // The recursion makes the missing folders from the top down; it stops where the parent equals
  // the folder itself, at the root.
  if (parent != clean) {
    if (Status made = MakeUserFolder(parent); !made) return made;
  }
  if (::mkdir(QFile::encodeName(clean).constData(), 0700) == 0) return Status::success();
  const int error = errno;
  // EEXIST from another process making the folder in the meantime still counts as success; a
  // non-folder already under that name is reported as ENOTDIR.
  if (error == EEXIST && QFileInfo(clean).isDir()) return Status::success();
  return failed(clean, error == EEXIST ? ENOTDIR : error);
}

}  // namespace platform
