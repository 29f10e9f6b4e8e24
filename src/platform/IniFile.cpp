/*
 * Reads and writes keys of an INI-style profile file, going to the file on every call so nothing
 * is kept between calls. A read walks the lines through parseLine and takes a key only from the
 * first section of the given name, matched case-insensitively; the typed reads go through lookup
 * and parseInteger. writeString rewrites the whole file with one key changed or added. It keeps
 * the other lines and the file's CRLF or LF line ends, and refuses to replace a file it could not
 * read; the integer and bool writes store text through it.
 */
#include "platform/IniFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <cstdint>

namespace platform {
namespace {

// One line of the file as the profile reader sees it.
struct Line {
  enum Kind { Other, Section, Key } kind = Other;
  QString name;   // section name or key, trimmed
  QString value;  // value of a key line, trimmed
};

// A blank line or one starting with ';' is Other, and "[ Video ]" gives the section "Video". A
// header with no ']' takes the rest of the line. A key line splits at the first '=', so "a = b=c"
// gives key "a" and value "b=c"; a line without '=' is Other.
Line parseLine(const QString& raw) {
  Line line;
  const QString text = raw.trimmed();
  if (text.isEmpty() || text.startsWith(u';')) return line;
  if (text.startsWith(u'[')) {
    const qsizetype close = text.indexOf(u']');
    line.kind = Line::Section;
    line.name = text.mid(1, close < 0 ? -1 : close - 1).trimmed();
    return line;
  }
  const qsizetype equals = text.indexOf(u'=');
  if (equals < 0) return line;
  line.kind = Line::Key;
  line.name = text.left(equals).trimmed();
  line.value = text.mid(equals + 1).trimmed();
  return line;
}

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The file's lines without their line ends; empty when it is missing or cannot be read, and
// then `readable` tells which.
QStringList readLines(const QString& fileName, bool* crlf = nullptr, bool* readable = nullptr) {
  QFile file(fileName);
  if (readable) *readable = true;
  if (!file.open(QIODevice::ReadOnly)) {
    // A file that exists but cannot be opened is unreadable; a missing one is readable and empty,
    // so writing creates it.
    if (readable) *readable = !file.exists();
    return {};
  }
  const QByteArray bytes = file.readAll();
  if (crlf) *crlf = bytes.contains("\r\n");
  QStringList lines = QString::fromUtf8(bytes).split(u'\n');
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();  // after the final line end
  for (QString& line : lines) {
    if (line.endsWith(u'\r')) line.chop(1);
  }
  return lines;
}

// Keeps a written key, value or section name on one line, so it cannot add lines of its own.
QString withoutLineBreaks(QString text) {
  text.replace(u'\r', u' ');
  text.replace(u'\n', u' ');
  return text;
}

}  // namespace

IniFile::IniFile(QString fileName) : fileName_(std::move(fileName)) {}

std::optional<QString> IniFile::lookup(const QString& section, const QString& key) const {
  // Only the first section of the name counts, for reading as for writing.
  bool inSection = false;
  for (const QString& raw : readLines(fileName_)) {
    const Line line = parseLine(raw);
    if (line.kind == Line::Section) {
      // Reaching the next header after the matching section ends the search; keys before any
      // header are never found.
      if (inSection) break;
      inSection = sameName(line.name, section);
    } else if (line.kind == Line::Key && inSection && sameName(line.name, key)) {
      return line.value;
    }
  }
  return std::nullopt;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& defaultValue) const {
  return lookup(section, key).value_or(defaultValue).left(kMaxTextLength);
}

int IniFile::readInteger(const QString& section, const QString& key, int defaultValue) const {
  const std::optional<QString> text = lookup(section, key);
  if (!text) return defaultValue;
  return parseInteger(QStringView(*text).left(kMaxTextLength)).value_or(defaultValue);
}

bool IniFile::readBool(const QString& section, const QString& key, bool defaultValue) const {
  return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

std::optional<int> IniFile::parseInteger(QStringView text) {
  bool negative = false;
  if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
    negative = text.front() == u'-';
    text = text.mid(1);
  }
  const bool hex = text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X');
  if (hex) text = text.mid(2);
  if (text.isEmpty()) return std::nullopt;
  // Decimal allows -2147483648..2147483647. Hex allows up to 0xFFFFFFFF and keeps the bit pattern,
  // so "0xFFFFFFFF" gives -1, and so does "-0x1".
  const uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
  uint64_t value = 0;
  for (QChar c : text) {
    int digit;
    if (c >= u'0' && c <= u'9') digit = c.unicode() - u'0';
    else if (hex && c >= u'a' && c <= u'f') digit = c.unicode() - u'a' + 10;
    else if (hex && c >= u'A' && c <= u'F') digit = c.unicode() - u'A' + 10;
    else return std::nullopt;
    value = value * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
    // Stopping as soon as the limit is passed keeps value below 2^36, so the next multiplication
    // cannot overflow.
    if (value > limit) return std::nullopt;
  }
  // Two's complement wrap to 32 bits, done in unsigned arithmetic.
  uint32_t bits = static_cast<uint32_t>(value);
  // For "-2147483648", bits is 0x80000000, and 0 - 0x80000000 is again 0x80000000, which reads as
  // INT_MIN.
  if (negative) bits = 0u - bits;
  return static_cast<int>(static_cast<int32_t>(bits));
}

Status IniFile::writeString(const QString& section, const QString& key, const QString& value) {
  const Status failed = Status::failure(QStringLiteral("Unable to write to %1").arg(fileName_));
  bool crlf = false;
  bool readable = true;
  QStringList lines = readLines(fileName_, &crlf, &readable);
  if (!readable) return failed;  // never replace a file whose lines could not be kept
  const QString entry = withoutLineBreaks(key) + u'=' + withoutLineBreaks(value);

  qsizetype sectionLine = -1;  // the section's header line
  qsizetype lastContent = -1;  // last non-blank line of the section
  bool written = false;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const Line line = parseLine(lines[i]);
    if (line.kind == Line::Section) {
      if (sectionLine >= 0) break;  // the section ended
      // lastContent starts at the header, so a new key in an empty section goes right under it.
      if (sameName(line.name, section)) sectionLine = lastContent = i;
      continue;
    }
    if (sectionLine < 0) continue;
    if (!lines[i].trimmed().isEmpty()) lastContent = i;
    if (line.kind == Line::Key && sameName(line.name, key)) {
      // The whole line is rebuilt from the key as spelled in the file, so any spacing around '='
      // is dropped.
      lines[i] = withoutLineBreaks(line.name) + u'=' + withoutLineBreaks(value);
      written = true;
      break;
    }
  }
  if (!written) {
    if (sectionLine >= 0) {
      // Inserting after the last non-blank line keeps blank lines before the next header:
      // ["[Video]", "Size=1", "", "[Audio]"] with Rate=5 gives ["[Video]", "Size=1", "Rate=5", "",
      // "[Audio]"].
      lines.insert(lastContent + 1, entry);
    } else {
      if (!lines.isEmpty() && !lines.last().trimmed().isEmpty()) lines.append(QString());
      lines.append(u'[' + withoutLineBreaks(section) + u']');
      lines.append(entry);
    }
  }

  const QString lineEnd = crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
  QSaveFile file(fileName_);
  // QSaveFile writes a temporary file and renames it on commit; the fallback writes in place when
  // no temporary file can be made there.
  file.setDirectWriteFallback(true);
  const QByteArray bytes = (lines.join(lineEnd) + lineEnd).toUtf8();
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    return failed;
  }
  return Status::success();
}

Status IniFile::writeInteger(const QString& section, const QString& key, int value) {
  return writeString(section, key, QString::number(value));
}

Status IniFile::writeBool(const QString& section, const QString& key, bool value) {
  return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

}  // namespace platform
