// Whole-file reads and mappings: the bytes of files of many sizes, a missing file, large pages
// under the buffer of a large read where the system gives them on request, and a mapping that
// outlives its file's name.
#include "platform/WholeFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <memory>
#include <gtest/gtest.h>

namespace platform {
namespace {

QByteArray Pattern(qsizetype size) {
  QByteArray bytes(size, Qt::Uninitialized);
  for (qsizetype i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131) ^ (i >> 11));
  return bytes;
}

bool Write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

TEST(WholeFileTest, ReadsEveryByteOfFilesOfManySizes) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const qsizetype size : {qsizetype{0}, qsizetype{1}, qsizetype{4096},
                               qsizetype{(3 << 20) + 5}, qsizetype{9 << 20}}) {
    const QString path = dir.filePath(QString::number(size));
    const QByteArray bytes = Pattern(size);
    ASSERT_TRUE(Write(path, bytes)) << size;
    const std::optional<QByteArray> read = ReadWholeFile(path);
    ASSERT_TRUE(read.has_value()) << size;
    EXPECT_EQ(read->size(), size);
    EXPECT_TRUE(*read == bytes) << size;
  }
  EXPECT_FALSE(ReadWholeFile(dir.filePath("missing")).has_value());
  EXPECT_FALSE(ReadWholeFile(dir.path()).has_value());  // a folder is no file to read
}

TEST(WholeFileTest, MapsEveryByteOfFilesOfManySizes) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const qsizetype size : {qsizetype{0}, qsizetype{1}, qsizetype{4097}, qsizetype{9 << 20}}) {
    const QString path = dir.filePath(QString::number(size));
    const QByteArray bytes = Pattern(size);
    ASSERT_TRUE(Write(path, bytes)) << size;
    const std::shared_ptr<const QByteArray> mapped = MapWholeFile(path);
    ASSERT_TRUE(mapped) << size;
    EXPECT_EQ(mapped->size(), size);
    EXPECT_TRUE(*mapped == bytes) << size;
  }
  EXPECT_FALSE(MapWholeFile(dir.filePath("missing")));
  EXPECT_FALSE(MapWholeFile(dir.path()));
}

TEST(WholeFileTest, MappedBytesOutliveTheFileAndTheFirstHolder) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("message"));
  const QByteArray bytes = Pattern((5 << 20) + 3);
  ASSERT_TRUE(Write(path, bytes));
  std::shared_ptr<const QByteArray> first = MapWholeFile(path);
  ASSERT_TRUE(first);
  ASSERT_TRUE(QFile::remove(path));
  // Another file written where the first one was must not show through.
  ASSERT_TRUE(Write(path, Pattern(100)));
  const std::shared_ptr<const QByteArray> second = first;
  first.reset();
  ASSERT_EQ(second->size(), bytes.size());
  EXPECT_TRUE(*second == bytes);
}

// kB of large pages in the mapping that holds `address`, from /proc/self/smaps; -1 when none
// is found.
long LargePageKilobytes(const void* address) {
  QFile smaps(QStringLiteral("/proc/self/smaps"));
  if (!smaps.open(QIODevice::ReadOnly)) return -1;
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  bool inside = false;
  for (const QByteArray& line : smaps.readAll().split('\n')) {
    // A mapping's line starts "from-to perms ..."; its fields' lines start "Name:".
    const qsizetype dash = line.indexOf('-');
    const qsizetype space = line.indexOf(' ');
    if (dash > 0 && space > dash && !line.left(space).endsWith(':')) {
      const std::uintptr_t from = line.left(dash).toULongLong(nullptr, 16);
      const std::uintptr_t to = line.mid(dash + 1, space - dash - 1).toULongLong(nullptr, 16);
      inside = from <= at && at < to;
    } else if (inside && line.startsWith("AnonHugePages:")) {
      return line.mid(14).trimmed().split(' ').front().toLong();
    }
  }
  return -1;
}

TEST(WholeFileTest, LargeReadSitsOnLargePages) {
  QFile setting(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
  if (!setting.open(QIODevice::ReadOnly) || setting.readAll().contains("[never]"))
    GTEST_SKIP() << "this system gives no large pages";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("large"));
  ASSERT_TRUE(Write(path, Pattern(16 << 20)));
  const std::optional<QByteArray> read = ReadWholeFile(path);
  ASSERT_TRUE(read.has_value());
  EXPECT_GT(LargePageKilobytes(read->constData() + (8 << 20)), 0);
}

}  // namespace
}  // namespace platform
