#include "platform/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStandardPaths>
#include <QRegularExpression>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace platform {
namespace {

bool sameLetter(QChar a, QChar b) { return a == b || a.toCaseFolded() == b.toCaseFolded(); }

bool plainMatch(QStringView pattern, QStringView name) {
  qsizetype p = 0, n = 0;
  qsizetype starP = -1, starN = 0;  // where the last '*' was and what it has swallowed so far
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == u'*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && (pattern[p] == u'?' || sameLetter(pattern[p], name[n]))) {
      ++p;
      ++n;
    } else if (starP >= 0) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}

// Splits "folder/name" at the last '/'; no folder gives "".
void splitPattern(const QString& pattern, QString* folder, QString* name) {
  const qsizetype slash = pattern.lastIndexOf(u'/');
  *folder = slash < 0 ? QString() : pattern.left(slash + 1);
  *name = slash < 0 ? pattern : pattern.mid(slash + 1);
}

}  // namespace

bool WildcardMatch(QStringView pattern, QStringView name) {
  if (plainMatch(pattern, name)) return true;
  return pattern.endsWith(u".*") && plainMatch(pattern.chopped(2), name);
}

bool DeleteMatchingFiles(const QString& pattern) {
  QString folder, namePattern;
  splitPattern(pattern, &folder, &namePattern);
  if (namePattern.isEmpty()) return false;
  const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
  const QFileInfoList entries = dir.entryInfoList(
      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  bool matched = false;
  for (const QFileInfo& entry : entries) {
    if (!WildcardMatch(namePattern, entry.fileName())) continue;
    matched = true;
    if (entry.isDir() && !entry.isSymLink()) continue;
    QFile::remove(folder + entry.fileName());  // a file that stays is skipped silently
  }
  return matched;
}

// Both kinds of new file below are the user's own: read and written by the owner only (0600).
std::optional<QString> CreateTempFileName(const QString& folder, const QString& prefix,
                                          std::optional<uint16_t> firstNumber) {
  const QString start = prefix.left(3);
  if (start.contains(u'/') || start.contains(QChar(0))) return std::nullopt;
  QString base = folder.isEmpty() ? QStringLiteral(".") : folder;
  if (!base.endsWith(u'/')) base += u'/';

  const QByteArray stem = QFile::encodeName(base + start);
  uint32_t number = firstNumber.value_or(
      static_cast<uint16_t>(QRandomGenerator::global()->bounded(1u, 0x10000u)));
  if (number == 0) number = 1;
  for (uint32_t tried = 0; tried < 0xFFFF; ++tried) {
    char tail[16];
    std::snprintf(tail, sizeof tail, "%X.tmp", static_cast<unsigned>(number));
    const QByteArray native = stem + tail;
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return QFile::decodeName(native);
    }
    if (errno != EEXIST) return std::nullopt;  // the folder itself is the problem
    number = number == 0xFFFF ? 1 : number + 1;
  }
  return std::nullopt;
}

std::optional<QString> CreateUniqueFile(const QString& folder, const QString& prefix,
                                        const QString& extension,
                                        std::optional<uint16_t> firstNumber) {
  constexpr int kAttempts = 64;  // temporary names whose twin with the extension is taken
  // Each temporary file is kept until the end, so the next one gets another number.
  QStringList reserved;
  std::optional<QString> made;
  for (int i = 0; i < kAttempts && !made; ++i) {
    const std::optional<QString> temporary = CreateTempFileName(folder, prefix, firstNumber);
    if (!temporary) break;
    reserved << *temporary;
    if (firstNumber) firstNumber = *firstNumber == 0xFFFF ? 1 : *firstNumber + 1;
    const QString candidate = temporary->chopped(4) + extension;
    const int fd = ::open(QFile::encodeName(candidate).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      made = candidate;
    } else if (errno != EEXIST) {
      break;
    }
  }
  for (const QString& temporary : reserved) QFile::remove(temporary);
  return made;
}

QString ResolveCaseInsensitive(const QString& folder, const QString& relativePath) {
  static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
  const QStringList parts = relativePath.split(separators, Qt::SkipEmptyParts);
  QString current = folder.isEmpty() ? QStringLiteral(".") : folder;
  if (current.size() > 1 && current.endsWith(u'/')) current.chop(1);
  bool searching = true;
  for (const QString& part : parts) {
    QString chosen = part;
    if (searching && !QFileInfo::exists(current + u'/' + part)) {
      searching = false;
      const QStringList entries = QDir(current).entryList(
          QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
      for (const QString& entry : entries) {
        if (entry.compare(part, Qt::CaseInsensitive) == 0) {
          chosen = entry;
          searching = true;
          break;
        }
      }
    }
    current = (current == QLatin1String("/") ? QString() : current) + u'/' + chosen;
  }
  return current;
}

QFileDevice::Permissions WithExecute(QFileDevice::Permissions p) {
  if (p & QFileDevice::ReadOwner) p |= QFileDevice::ExeOwner;
  if (p & QFileDevice::ReadUser) p |= QFileDevice::ExeUser;
  if (p & QFileDevice::ReadGroup) p |= QFileDevice::ExeGroup;
  if (p & QFileDevice::ReadOther) p |= QFileDevice::ExeOther;
  return p;
}

Status CopyFileOverwrite(const QString& source, const QString& target) {
  const auto failed = [&](const QString& why) {
    return Status::failure(QStringLiteral("Unable to copy %1 to %2: %3").arg(source, target, why));
  };
  const QFileInfo from(source);
  const QFileInfo to(target);
  // Renaming a copy of a file over itself would succeed, but a caller asking for it has mixed
  // up its names; refusing keeps that from passing as a save.
  if (to.exists() && from.exists() && from.canonicalFilePath() == to.canonicalFilePath())
    return failed(QStringLiteral("it is the file being copied"));
  QFile in(source);
  if (!in.open(QIODevice::ReadOnly)) return failed(in.errorString());
  // Written beside the target and renamed over it when complete; a folder that takes no new file
  // fails the copy rather than having the old file rewritten in place, half of it lost on error.
  QSaveFile out(target);
  out.setDirectWriteFallback(false);
  if (!out.open(QIODevice::WriteOnly)) return failed(out.errorString());
  QByteArray chunk;
  while (!(chunk = in.read(1 << 20)).isEmpty()) {
    if (out.write(chunk) != chunk.size()) {
      const QString why = out.errorString();
      out.cancelWriting();
      return failed(why);
    }
  }
  if (in.error() != QFileDevice::NoError || !in.atEnd()) {
    out.cancelWriting();
    return failed(in.errorString());
  }
  QFileDevice::Permissions permissions = in.permissions();
  if (target.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive))
    permissions = WithExecute(permissions);
  // Set on the file beside the target, so the target never exists without them.
  if (!out.setPermissions(permissions)) {
    const QString why = out.errorString();
    out.cancelWriting();
    return failed(why);
  }
  if (!out.commit()) return failed(out.errorString());
  return Status::success();
}

unsigned StartProgram(const QString& program, const QStringList& arguments,
                      const QString& workingDirectory) {
  if (program.isEmpty()) return kStartFileNotFound;
  QString path = program;
  if (program.contains(u'/')) {
    const QFileInfo info(program);
    if (!info.exists()) return info.dir().exists() ? kStartFileNotFound : kStartPathNotFound;
    if (!info.isFile() || !info.isExecutable()) return kStartBadFormat;
  } else {
    path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) return kStartFileNotFound;
  }
  QProcess process;
  process.setProgram(path);
  process.setArguments(arguments);
  if (!workingDirectory.isEmpty()) process.setWorkingDirectory(workingDirectory);
  return process.startDetached() ? kStartStarted : kStartBadFormat;
}

}  // namespace platform
