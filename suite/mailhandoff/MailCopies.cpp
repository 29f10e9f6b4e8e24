#include "mailhandoff/MailCopies.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ProgramFolder.h"

namespace mailhandoff {
namespace {

constexpr int kMaxSubfolders = 10000;

enum class Placed { Done, NameTaken, Failed };

constexpr QFileDevice::Permissions kOwnerBits =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions kOthersBits = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                 QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                 QFileDevice::WriteOther | QFileDevice::ExeOther;

// Makes `folder` and the folders above it that are missing, each for the owner only (0700).
bool makeOwnFolder(const QString& folder) {
  const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
  if (QFileInfo(clean).isDir()) return true;
  const QString parent = QFileInfo(clean).absolutePath();
  if (parent != clean && !makeOwnFolder(parent)) return false;
  if (::mkdir(QFile::encodeName(clean).constData(), 0700) == 0) return true;
  return errno == EEXIST && QFileInfo(clean).isDir();
}

// Puts `file` at `target` without ever replacing something there: a hard link when the file is
// the owner's alone (a link shares its permissions), else a copy for the owner only (keeping
// the owner's execute bit) made under a temporary name and then linked into place.
Placed place(const QString& file, const QString& target) {
  const QByteArray source = QFile::encodeName(file);
  const QByteArray destination = QFile::encodeName(target);
  const QFileDevice::Permissions permissions = QFileInfo(file).permissions();
  if (!(permissions & kOthersBits)) {
    if (::link(source.constData(), destination.constData()) == 0) return Placed::Done;
    if (errno == EEXIST) return Placed::NameTaken;
    if (errno != EXDEV && errno != EPERM && errno != EMLINK && errno != EACCES)
      return Placed::Failed;
  }

  QTemporaryFile copy(QFileInfo(target).absolutePath() + QStringLiteral("/.copy-XXXXXX"));
  QFile in(file);
  if (!copy.open() || !in.open(QIODevice::ReadOnly)) return Placed::Failed;
  if (!copy.setPermissions((permissions & kOwnerBits) | QFileDevice::ReadOwner |
                           QFileDevice::WriteOwner))
    return Placed::Failed;
  QByteArray chunk;
  while (!(chunk = in.read(1 << 20)).isEmpty()) {
    if (copy.write(chunk) != chunk.size()) return Placed::Failed;
  }
  if (in.error() != QFileDevice::NoError || !copy.flush()) return Placed::Failed;
  const QByteArray temporary = QFile::encodeName(copy.fileName());
  if (::link(temporary.constData(), destination.constData()) == 0)
    return Placed::Done;  // the temporary goes
  return errno == EEXIST ? Placed::NameTaken : Placed::Failed;
}

}  // namespace

QString MailCopyFolder() {
  return platform::RunningProgramFolders().data + QStringLiteral("Data/Mail");
}

std::optional<QString> MakeMailCopy(const QString& file, const QString& folder) {
  const QFileInfo info(file);
  if (!info.isAbsolute() || !info.isFile()) return std::nullopt;
  if (!makeOwnFolder(folder)) return std::nullopt;
  const QString name = info.fileName();
  for (int n = 0; n <= kMaxSubfolders; ++n) {
    const QString where = n == 0 ? folder : folder + u'/' + QString::number(n);
    if (n > 0 && !makeOwnFolder(where)) return std::nullopt;
    const QString target = where + u'/' + name;
    switch (place(file, target)) {
      case Placed::Done:
        return target;
      case Placed::NameTaken:
        continue;
      case Placed::Failed:
        return std::nullopt;
    }
  }
  return std::nullopt;
}

int RemoveOldCopies(const QString& folder, const QDateTime& now) {
  const QDateTime limit = now.addDays(-kMailCopyDays);
  int removed = 0;
  QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                     QDirIterator::Subdirectories);
  while (files.hasNext()) {
    const QFileInfo copy(files.next());
    // A hard link keeps its file's times; the change time says when the link was made.
    if (copy.metadataChangeTime() < limit && QFile::remove(copy.filePath())) ++removed;
  }
  QDir top(folder);
  for (const QString& sub : top.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
    top.rmdir(sub);  // only empty ones go
  return removed;
}

}  // namespace mailhandoff
