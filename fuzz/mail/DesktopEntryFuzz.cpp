// Fuzzes the desktop-entry reader on arbitrary file contents and the Exec splitter on what it
// read and on the raw text, with the entry's own fields and with awkward ones: an entry found has
// an Exec; a split gives a non-empty program; splitting is stable under re-quoting each word
// (so text a field code brought in is never split or expanded again).
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

#include "mailhandoff/DesktopEntry.h"

namespace {

// Quotes a word by the entry rules so that splitting gives it back.
QString quoted(const QString& word) {
  QString out = QStringLiteral("\"");
  for (const QChar c : word) {
    if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') out += u'\\';
    if (c == u'%') out += u'%';
    out += c;
  }
  return out + u'"';
}

void checkSplit(const QString& exec, const mailhandoff::ExecFields& fields = {}) {
  const std::optional<QStringList> words = mailhandoff::SplitExec(exec, fields);
  if (!words) return;
  if (words->isEmpty() || words->front().isEmpty()) std::abort();
  QStringList requoted;
  for (const QString& word : *words) requoted << quoted(word);
  const std::optional<QStringList> again = mailhandoff::SplitExec(requoted.join(u' '));
  if (!again || *again != *words) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QTemporaryDir dir;
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  static const mailhandoff::ExecFields awkward{QStringLiteral("a \"b\" %u @@ $c\\"),
                                               QStringLiteral("%i --icon"),
                                               QStringLiteral("/x y/%k.desktop")};
  checkSplit(QString::fromUtf8(bytes));
  checkSplit(QString::fromUtf8(bytes), awkward);
  const QString path = dir.filePath(QStringLiteral("fuzz.desktop"));
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    file.write(bytes);
  }
  const std::optional<mailhandoff::DesktopEntry> entry =
      mailhandoff::ReadDesktopEntry(path, QStringLiteral("fuzz.desktop"));
  if (entry) {
    if (entry->exec.isEmpty()) std::abort();
    checkSplit(entry->exec);
    checkSplit(entry->exec, mailhandoff::FieldsOf(*entry));
  }
  return 0;
}
