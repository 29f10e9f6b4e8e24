#include "mailhandoff/DesktopEntry.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace mailhandoff {
namespace {

constexpr qint64 kMaxEntryBytes = 1 << 20;

// Undoes the escapes every desktop-entry string value may hold.
QString unescapeValue(const QString& value) {
  QString out;
  out.reserve(value.size());
  for (qsizetype i = 0; i < value.size(); ++i) {
    const QChar c = value[i];
    if (c != u'\\' || i + 1 == value.size()) {
      out += c;
      continue;
    }
    const QChar next = value[++i];
    switch (next.unicode()) {
      case 's':
        out += u' ';
        break;
      case 'n':
        out += u'\n';
        break;
      case 't':
        out += u'\t';
        break;
      case 'r':
        out += u'\r';
        break;
      case '\\':
        out += u'\\';
        break;
      default:
        out += c;
        out += next;
        break;  // kept for the Exec quoting rules
    }
  }
  return out;
}

bool isFieldCode(QChar c) {
  static const QString codes = QStringLiteral("fFuUdDnNickvm");
  return codes.contains(c);
}

}  // namespace

QStringList ApplicationFolders() {
  QStringList folders;
  QString home = qEnvironmentVariable("XDG_DATA_HOME");
  if (home.isEmpty()) home = QDir::homePath() + QStringLiteral("/.local/share");
  folders << home + QStringLiteral("/applications");
  QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
  if (dirs.isEmpty()) dirs = QStringLiteral("/usr/local/share:/usr/share");
  for (const QString& dir : dirs.split(u':', Qt::SkipEmptyParts))
    folders << dir + QStringLiteral("/applications");
  return folders;
}

std::optional<DesktopEntry> ReadDesktopEntry(const QString& path, const QString& id) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QStringList lines = QString::fromUtf8(file.read(kMaxEntryBytes)).split(u'\n');
  DesktopEntry entry;
  entry.id = id;
  entry.path = path;
  bool inGroup = false;
  bool seenGroup = false;
  for (const QString& raw : lines) {
    const QString line = raw.trimmed();
    if (line.isEmpty() || line.startsWith(u'#')) continue;
    if (line.startsWith(u'[')) {
      inGroup = line == QStringLiteral("[Desktop Entry]");
      seenGroup = seenGroup || inGroup;
      continue;
    }
    if (!inGroup) continue;
    const qsizetype equals = line.indexOf(u'=');
    if (equals <= 0) continue;
    const QString key = line.left(equals).trimmed();
    const QString value = unescapeValue(line.mid(equals + 1).trimmed());
    if (key == QStringLiteral("Exec"))
      entry.exec = value;
    else if (key == QStringLiteral("Name"))
      entry.name = value;
  }
  if (!seenGroup || entry.exec.isEmpty()) return std::nullopt;
  return entry;
}

std::optional<DesktopEntry> FindDesktopEntry(const QString& id) {
  if (id.isEmpty() || id.contains(u'/') || id.contains(QStringLiteral("..")) ||
      !id.endsWith(QStringLiteral(".desktop")))
    return std::nullopt;
  QStringList names{id};
  // "org-vendor-app.desktop" may live as "org/vendor-app.desktop" and so on.
  for (qsizetype dash = id.indexOf(u'-'); dash > 0; dash = id.indexOf(u'-', dash + 1)) {
    QString nested = id;
    nested[dash] = u'/';
    names << nested;
  }
  for (const QString& folder : ApplicationFolders()) {
    for (const QString& name : names) {
      const QString path = folder + u'/' + name;
      if (!QFile::exists(path)) continue;
      if (auto entry = ReadDesktopEntry(path, id)) return entry;
    }
  }
  return std::nullopt;
}

std::optional<QStringList> SplitExec(const QString& exec) {
  QStringList words;
  QString word;
  bool inWord = false;   // a word has begun (even an empty quoted one)
  bool quoted = false;   // some of it was quoted
  bool hadCode = false;  // a field code was dropped from it
  bool inQuotes = false;
  auto finish = [&] {
    const bool marker = !quoted && (word == QStringLiteral("@@") || word == QStringLiteral("@@u"));
    const bool onlyCodes = hadCode && word.isEmpty();
    if (inWord && !marker && !onlyCodes) words << word;
    word.clear();
    inWord = quoted = hadCode = false;
  };
  for (qsizetype i = 0; i < exec.size(); ++i) {
    const QChar c = exec[i];
    const bool hasNext = i + 1 < exec.size();
    if (!inQuotes && (c == u' ' || c == u'\t' || c == u'\n')) {
      finish();
      continue;
    }
    inWord = true;
    if (c == u'"') {
      inQuotes = !inQuotes;
      quoted = true;
    } else if (inQuotes && c == u'\\' && hasNext &&
               QStringLiteral("\"`$\\").contains(exec[i + 1])) {
      word += exec[++i];
    } else if (c == u'%' && hasNext) {
      const QChar code = exec[++i];
      if (code == u'%') {
        word += u'%';
      } else if (isFieldCode(code)) {
        hadCode = true;
      } else {
        word += c;  // not a field code: the text stands
        word += code;
      }
    } else {
      word += c;
    }
  }
  if (inQuotes) return std::nullopt;
  finish();
  if (words.isEmpty() || words.front().isEmpty()) return std::nullopt;
  return words;
}

}  // namespace mailhandoff
