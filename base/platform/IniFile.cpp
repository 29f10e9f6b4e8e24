/*
 * Reads and writes a profile file one value at a time by scanning its lines: readLines splits the
 * bytes and keeps each line end, parseLine classifies each line, and lookup and writeString walk
 * to the first section of the wanted name. Reads cut the text lookup finds, and integers go
 * through parseInteger. A write edits the raw lines in place, so untouched lines keep their bytes,
 * and then replaces the file through QSaveFile. Nothing is cached, so each call reads the file
 * again.
 */
#include "platform/IniFile.h"

#include <QFile>
#include <QSaveFile>
#include <QByteArrayView>
#include <QList>
#include <QStringDecoder>
#include <cstdint>

namespace platform {
namespace {

// One line of the file as the profile reader sees it.
struct Line {
  // Other covers blank lines, ';' comments and lines with neither '[' nor '='; both walks skip
  // them, though writeString still counts a non-blank one as section content.
  enum Kind { Other, Section, Key } kind = Other;
  QString name;   // section name or key, trimmed
  QString value;  // value of a key line, trimmed
};

// A line's text: UTF-8 when it is valid UTF-8, else Latin-1 (files written elsewhere).
QString decodeLine(QByteArrayView bytes) {
  // Stateless, so each line is decoded on its own; an invalid sequence anywhere falls the whole
  // line back to Latin-1, which maps every byte, instead of keeping replacement characters.
  QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
  QString text = utf8(bytes);
  if (utf8.hasError()) text = QString::fromLatin1(bytes);
  return text;
}

Line parseLine(const QByteArray& raw) {
  QByteArrayView bytes(raw);
  while (bytes.endsWith('\n') || bytes.endsWith('\r')) bytes.chop(1);
  if (bytes.startsWith("\xEF\xBB\xBF")) bytes = bytes.sliced(3);  // byte order mark
  Line line;
  const QString text = decodeLine(bytes).trimmed();
  if (text.isEmpty() || text.startsWith(u';')) return line;
  if (text.startsWith(u'[')) {
    const qsizetype close = text.indexOf(u']');
    line.kind = Line::Section;
    // With no closing bracket the rest of the line is the name ("[Main" names Main); text after
    // ']' is ignored.
    line.name = text.mid(1, close < 0 ? -1 : close - 1).trimmed();
    return line;
  }
  const qsizetype equals = text.indexOf(u'=');
  // The key ends at the first '=', so a value may hold '=' itself: "a=b=c" gives key a and value
  // b=c.
  if (equals < 0) return line;
  line.kind = Line::Key;
  line.name = text.left(equals).trimmed();
  line.value = text.mid(equals + 1).trimmed();
  return line;
}

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

bool isBlank(const QByteArray& raw) { return raw.trimmed().isEmpty(); }

// The file's lines, each with its own line end, so lines a write does not change are written
// back byte for byte. Empty when the file is missing or cannot be read; `readable` tells which.
QList<QByteArray> readLines(const QString& fileName, bool* crlf = nullptr,
                            bool* readable = nullptr) {
  QFile file(fileName);
  // Starts true; only a file that exists but cannot be opened makes it false, while a missing file
  // reads as empty so that a write can create it.
  if (readable) *readable = true;
  if (!file.open(QIODevice::ReadOnly)) {
    if (readable) *readable = !file.exists();
    return {};
  }
  const QByteArray bytes = file.readAll();
  // One CRLF anywhere makes the whole file count as CRLF for lines a write adds.
  if (crlf) *crlf = bytes.contains("\r\n");
  QList<QByteArray> lines;
  qsizetype from = 0;
  while (from < bytes.size()) {
    const qsizetype newline = bytes.indexOf('\n', from);
    const qsizetype to = newline < 0 ? bytes.size() : newline + 1;
    lines.append(bytes.mid(from, to - from));
    from = to;
  }
  return lines;
}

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
  for (const QByteArray& raw : readLines(fileName_)) {
    const Line line = parseLine(raw);
    if (line.kind == Line::Section) {
      // The next header after the matching section ends the search, so a later section of the same
      // name is never read.
      if (inSection) break;
      inSection = sameName(line.name, section);
    } else if (line.kind == Line::Key && inSection && sameName(line.name, key)) {
      return line.value;
    }
  }
  return std::nullopt;
}

QString IniFile::readString(const QString& section, const QString& key,
                            const QString& defaultValue) const {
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
  // One more magnitude is allowed when negative so "-2147483648" fits; hexadecimal allows all 32
  // unsigned bits.
  const uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
  uint64_t value = 0;
  for (QChar c : text) {
    int digit;
    if (c >= u'0' && c <= u'9')
      digit = c.unicode() - u'0';
    else if (hex && c >= u'a' && c <= u'f')
      digit = c.unicode() - u'a' + 10;
    else if (hex && c >= u'A' && c <= u'F')
      digit = c.unicode() - u'A' + 10;
    else
      return std::nullopt;
    value = value * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
    if (value > limit) return std::nullopt;
  }
  // Two's complement wrap to 32 bits, done in unsigned arithmetic.
  uint32_t bits = static_cast<uint32_t>(value);
  // Example: "0xFFFFFFFF" keeps bits 0xFFFFFFFF and reads as -1; "-2147483648" gives 0x80000000,
  // which is still 0x80000000 once negated, INT_MIN.
  if (negative) bits = 0u - bits;
  return static_cast<int>(static_cast<int32_t>(bits));
}

Status IniFile::writeString(const QString& section, const QString& key, const QString& value) {
  const Status failed = Status::failure(QStringLiteral("Unable to write to %1").arg(fileName_));
  bool crlf = false;
  bool readable = true;
  QList<QByteArray> lines = readLines(fileName_, &crlf, &readable);
  // A file that exists but cannot be read would otherwise be rewritten holding only the new entry.
  if (!readable) return failed;  // never replace a file whose lines could not be kept
  const QByteArray lineEnd = crlf ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
  // A last line with no newline gets one, so a line appended after it starts on a line of its own.
  if (!lines.isEmpty() && !lines.last().endsWith('\n')) lines.last().append(lineEnd);
  auto entry = [&](const QString& name) {
    return (withoutLineBreaks(name) + u'=' + withoutLineBreaks(value)).toUtf8();
  };

  qsizetype sectionLine = -1;  // the section's header line
  qsizetype lastContent = -1;  // last non-blank line of the section
  bool written = false;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const Line line = parseLine(lines[i]);
    if (line.kind == Line::Section) {
      if (sectionLine >= 0) break;  // the section ended
      // The header starts as the last content, so a key for an empty section goes right after the
      // header.
      if (sameName(line.name, section)) sectionLine = lastContent = i;
      continue;
    }
    if (sectionLine < 0) continue;
    if (!isBlank(lines[i])) lastContent = i;
    if (line.kind == Line::Key && sameName(line.name, key)) {
      const QByteArray ownEnd =
          lines[i].endsWith("\r\n") ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
      // Keeps the key's spelling from the file and the line's own ending, so only the value
      // changes even when asked in another case.
      lines[i] = entry(line.name) + ownEnd;
      written = true;
      break;
    }
  }
  if (!written) {
    if (sectionLine >= 0) {
      lines.insert(lastContent + 1, entry(key) + lineEnd);
    } else {
      if (!lines.isEmpty() && !isBlank(lines.last())) lines.append(lineEnd);
      lines.append((u'[' + withoutLineBreaks(section) + u']').toUtf8() + lineEnd);
      lines.append(entry(key) + lineEnd);
    }
  }

  QSaveFile file(fileName_);
  file.setDirectWriteFallback(true);
  const QByteArray bytes = lines.join();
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
