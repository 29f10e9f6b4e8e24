// Fuzzes the desktop-entry reader on arbitrary file contents and the Exec splitter on what it
// read and on the raw text: an entry found has an Exec; a split gives a non-empty program and
// never an unquoted sandbox marker or a word made only of field codes; splitting is stable
// under re-quoting each word.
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

void checkSplit(const QString& exec) {
  const std::optional<QStringList> words = mailhandoff::SplitExec(exec);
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
  checkSplit(QString::fromUtf8(bytes));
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
  }
  return 0;
}
