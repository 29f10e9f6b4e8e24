#include "mailhandoff/MailCopies.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <unistd.h>

#include "platform/ProgramFolder.h"

namespace mailhandoff {
namespace {

constexpr int kMaxSubfolders = 10000;

enum class Placed { Done, NameTaken, Failed };

// Puts `file` at `target` without ever replacing something there: a hard link, else a copy
// made under a temporary name and then linked into place.
Placed place(const QString& file, const QString& target) {
  const QByteArray source = QFile::encodeName(file);
  const QByteArray destination = QFile::encodeName(target);
  if (::link(source.constData(), destination.constData()) == 0) return Placed::Done;
  if (errno == EEXIST) return Placed::NameTaken;
  if (errno != EXDEV && errno != EPERM && errno != EMLINK && errno != EACCES) return Placed::Failed;

  QTemporaryFile copy(QFileInfo(target).absolutePath() + QStringLiteral("/.copy-XXXXXX"));
  QFile in(file);
  if (!copy.open() || !in.open(QIODevice::ReadOnly)) return Placed::Failed;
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

QString MailCopyFolder() { return platform::ProgramFolder() + QStringLiteral("Data/Mail"); }

std::optional<QString> MakeMailCopy(const QString& file, const QString& folder) {
  const QFileInfo info(file);
  if (!info.isAbsolute() || !info.isFile()) return std::nullopt;
  if (!QDir().mkpath(folder)) return std::nullopt;
  const QString name = info.fileName();
  for (int n = 0; n <= kMaxSubfolders; ++n) {
    const QString where = n == 0 ? folder : folder + u'/' + QString::number(n);
    if (n > 0 && !QDir().mkpath(where)) return std::nullopt;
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
