/*
 * Finds and parses desktop-entry files and turns their Exec lines into argument lists.
 * FindDesktopEntry checks the id, then tries it and its dash-to-slash variants in each folder from
 * ApplicationFolders in order, and takes the first file ReadDesktopEntry accepts. ReadDesktopEntry
 * keeps the keys of the [Desktop Entry] group with their escapes undone, plus the best localised
 * Name for the locale. FieldsOf and SplitExec then build the program and its arguments, and
 * SandboxAppId reads the Flatpak app id from the same entry.
 */
#include "mailhandoff/DesktopEntry.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>

namespace mailhandoff {
namespace {

// Only the first MiB of a file is read; anything past it is ignored.
constexpr qint64 kMaxEntryBytes = 1 << 20;

// Undoes the escapes every desktop-entry string value may hold.
QString unescapeValue(const QString& value) {
  QString out;
  out.reserve(value.size());
  for (qsizetype i = 0; i < value.size(); ++i) {
    const QChar c = value[i];
    // A backslash at the very end has nothing to escape and is kept as it is.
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
      // An unknown escape keeps both characters, so an escaped double quote stays a backslash and
      // a quote for SplitExec to read inside quotes.
      default:
        out += c;
        out += next;
        break;  // kept for the Exec quoting rules
    }
  }
  return out;
}

// Codes that stand for the files or URLs opened (appended by the caller) or are deprecated.
bool isDroppedCode(QChar c) {
  static const QString codes = QStringLiteral("fFuUdDnNvm");
  return codes.contains(c);
}

// The user's message locale as the environment gives it ("de_DE.UTF-8@euro"); "" for C/POSIX.
QString userLocale() {
  // The first variable that is set decides, so a set LC_ALL hides LC_MESSAGES and LANG.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const QString value = qEnvironmentVariable(name);
    if (value.isEmpty()) continue;
    return value == QStringLiteral("C") || value == QStringLiteral("POSIX") ? QString() : value;
  }
  return {};
}

// The Name keys to look for, best first: lang_COUNTRY@MODIFIER, lang_COUNTRY, lang@MODIFIER,
// lang (the encoding part is ignored).
QStringList localisedNameKeys(const QString& locale) {
  // "de_DE.UTF-8@euro" gives modifier "euro", rest "de_DE", and the keys Name[de_DE@euro],
  // Name[de_DE], Name[de@euro] and Name[de].
  QString rest = locale;
  QString modifier;
  if (const qsizetype at = rest.indexOf(u'@'); at >= 0) {
    modifier = rest.mid(at + 1);
    rest.truncate(at);
  }
  if (const qsizetype dot = rest.indexOf(u'.'); dot >= 0) rest.truncate(dot);
  const QString lang = rest.section(u'_', 0, 0);
  const QString country = rest.contains(u'_') ? rest.section(u'_', 1) : QString();
  // An empty locale, such as C, POSIX or nothing set, gives no localised keys, so only Name is
  // used.
  if (lang.isEmpty()) return {};
  QStringList variants;
  if (!country.isEmpty() && !modifier.isEmpty())
    variants << lang + u'_' + country + u'@' + modifier;
  if (!country.isEmpty()) variants << lang + u'_' + country;
  if (!modifier.isEmpty()) variants << lang + u'@' + modifier;
  variants << lang;
  QStringList keys;
  for (const QString& v : variants) keys << QStringLiteral("Name[%1]").arg(v);
  return keys;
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

ExecFields FieldsOf(const DesktopEntry& entry) {
  const QString name = !entry.localName.isEmpty() ? entry.localName
                       : !entry.name.isEmpty()    ? entry.name
                                                  : entry.id;
  return ExecFields{name, entry.icon, entry.path};
}

std::optional<DesktopEntry> ReadDesktopEntry(const QString& path, const QString& id,
                                             const QString& locale) {
  const QStringList nameKeys = localisedNameKeys(locale.isEmpty() ? userLocale() : locale);
  qsizetype bestName = nameKeys.size();  // index of the localised Name taken; size: none yet
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  // Lines are split on '\n' alone; the '\r' of a CRLF file is removed by the trim below.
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
      // Only lines under a [Desktop Entry] header count; any other header ends the group, and a
      // later [Desktop Entry] header starts it again.
      inGroup = line == QStringLiteral("[Desktop Entry]");
      seenGroup = seenGroup || inGroup;
      continue;
    }
    if (!inGroup) continue;
    const qsizetype equals = line.indexOf(u'=');
    // A line without '=', or one starting with it, has no key and is skipped.
    if (equals <= 0) continue;
    const QString key = line.left(equals).trimmed();
    const QString value = unescapeValue(line.mid(equals + 1).trimmed());
    // Later duplicates of Exec, Name, Icon and X-Flatpak replace earlier ones.
    if (key == QStringLiteral("Exec")) {
      entry.exec = value;
    } else if (key == QStringLiteral("Name")) {
      entry.name = value;
    } else if (key == QStringLiteral("Icon")) {
      entry.icon = value;
    } else if (key == QStringLiteral("X-Flatpak")) {
      entry.flatpak = value;
    } else if (const qsizetype rank = nameKeys.indexOf(key); rank >= 0 && rank < bestName) {
      bestName = rank;
      entry.localName = value;
    }
  }
  // A file with no [Desktop Entry] group or no Exec is not an entry.
  if (!seenGroup || entry.exec.isEmpty()) return std::nullopt;
  if (entry.localName.isEmpty()) entry.localName = entry.name;
  return entry;
}

QString SandboxAppId(const DesktopEntry& entry) {
  const QStringList words =
      entry.exec.split(QRegularExpression(QStringLiteral("[ \\t\\n]+")), Qt::SkipEmptyParts);
  // Index of the earliest marker of either kind, or -1 when there is none.
  const qsizetype first = [&] {
    const qsizetype u = words.indexOf(QStringLiteral("@@u"));
    const qsizetype plain = words.indexOf(QStringLiteral("@@"));
    if (u < 0) return plain;
    if (plain < 0) return u;
    return std::min(u, plain);
  }();
  if (first < 0) return {};
  // X-Flatpak takes precedence, but only for an Exec that has a marker.
  if (!entry.flatpak.isEmpty()) return entry.flatpak;
  // Otherwise the word before the marker is the id, unless there is none or it is an option:
  // "flatpak run --branch=stable org.x.App @@u %U @@" gives "org.x.App".
  if (first == 0 || words[first - 1].startsWith(u'-')) return {};
  return words[first - 1];
}

std::optional<DesktopEntry> FindDesktopEntry(const QString& id) {
  // The id must be a single file name ending in .desktop.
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
  // A file in an earlier folder wins; a file that exists but is no valid entry is passed over and
  // the search goes on.
  for (const QString& folder : ApplicationFolders()) {
    for (const QString& name : names) {
      const QString path = folder + u'/' + name;
      if (!QFile::exists(path)) continue;
      if (auto entry = ReadDesktopEntry(path, id)) return entry;
    }
  }
  return std::nullopt;
}

std::optional<QStringList> SplitExec(const QString& exec, const ExecFields& fields) {
  QStringList words;
  QString word;
  bool inWord = false;    // a word has begun (even an empty quoted one)
  bool quoted = false;    // some of it was quoted
  bool hadCode = false;   // a field code was dropped from it
  bool expanded = false;  // a field code brought text in (which may be empty)
  bool icon = false;      // it held %i
  bool inQuotes = false;
  // Ends the current word. A word of only %i becomes "--icon" and the icon, or nothing; an
  // unquoted marker and a word of only dropped codes vanish. Any other begun word is kept even
  // when empty, so "" or %c with an empty name gives an empty argument.
  auto finish = [&] {
    const bool marker = !quoted && (word == QStringLiteral("@@") || word == QStringLiteral("@@u"));
    const bool onlyCodes = (hadCode || icon) && !expanded && word.isEmpty();
    if (icon && !expanded && word.isEmpty()) {
      if (!fields.icon.isEmpty()) words << QStringLiteral("--icon") << fields.icon;
    } else if (inWord && !marker && !onlyCodes) {
      words << word;
    }
    word.clear();
    inWord = quoted = hadCode = expanded = icon = false;
  };
  for (qsizetype i = 0; i < exec.size(); ++i) {
    const QChar c = exec[i];
    const bool hasNext = i + 1 < exec.size();
    // Whitespace inside quotes belongs to the word.
    if (!inQuotes && (c == u' ' || c == u'\t' || c == u'\n')) {
      finish();
      continue;
    }
    inWord = true;
    // Quotes may open and close inside a word: a"b c"d is the single word ab cd.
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
      } else if (code == u'c') {
        word += fields.name;
        expanded = true;
      } else if (code == u'k') {
        word += fields.location;  // an unknown location leaves nothing
        (fields.location.isEmpty() ? hadCode : expanded) = true;
      } else if (code == u'i') {
        icon = true;
      } else if (isDroppedCode(code)) {
        hadCode = true;
      } else {
        // An unknown code such as %x keeps both characters in the word.
        word += c;  // not a field code: the text stands
        word += code;
      }
    } else {
      word += c;
    }
  }
  // An unclosed quote makes the whole line invalid.
  if (inQuotes) return std::nullopt;
  finish();
  // The first word is the program, so it must exist and not be empty; with name "Mail X", "my
  // prog" --name %c %U gives my prog, --name, Mail X.
  if (words.isEmpty() || words.front().isEmpty()) return std::nullopt;
  return words;
}

}  // namespace mailhandoff
