// Names of new stills: created empty and exclusively, never an older still's name, no temporary
// file left behind, nothing at all when the folder cannot take a file.
#include "snapshot/StillName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace snapshot {
namespace {

// Each case seeds a fresh folder with files whose content is their own name, asks for a still from
// a starting number, then checks four things: the returned path, that it is an empty regular file,
// that every older file still holds its own bytes, and that the folder holds exactly the old files
// plus the new one.
TEST(StillName, TakesTheFirstFreeNumberAndLeavesOlderStillsAlone) {
  struct Case {
    const char* name;
    QStringList present;   // files in the folder before
    const char* expected;  // the still's name
  } cases[] = {
      {"empty folder", {}, "_sn1.bmp"},
      {"older stills", {"_sn1.bmp", "_sn2.bmp"}, "_sn3.bmp"},
      {"an older still in another letter case is another file", {"_SN1.BMP"}, "_sn1.bmp"},
      {"a temporary name taken", {"_sn1.tmp"}, "_sn2.bmp"},
      {"both taken in a row", {"_sn1.tmp", "_sn2.bmp", "_sn3.bmp"}, "_sn4.bmp"},
      {"at the top of the numbers", {}, "_snFFFF.bmp"},
      {"wraps to 1", {"_snFFFF.bmp"}, "_sn1.bmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    // Only the two top-of-range cases start at 0xFFFF; all others start at 1. In "wraps to 1",
    // _snFFFF.bmp is taken, so the name expected next is _sn1.bmp.
    const bool top =
        QByteArray(c.name).startsWith("at the top") || QByteArray(c.name) == "wraps to 1";
    for (const QString& name : c.present) {
      QFile file(dir.filePath(name));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write("older " + name.toUtf8());
    }
    // The second argument is the number tried first. Taken names, including a matching .tmp name,
    // push the result to the next number.
    const std::optional<QString> still =
        CreateStillFile(dir.path(), top ? uint16_t(0xFFFF) : uint16_t(1));
    ASSERT_TRUE(still);
    // The still must land in the given folder under exactly the expected name.
    EXPECT_EQ(*still, dir.filePath(QString::fromLatin1(c.expected)));
    EXPECT_TRUE(QFileInfo(*still).isFile());
    EXPECT_EQ(QFileInfo(*still).size(), 0);
    for (const QString& name : c.present) {
      QFile file(dir.filePath(name));
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      EXPECT_EQ(file.readAll(), "older " + name.toUtf8());
    }
    // Hidden files are listed too, so a leftover dot-file or temporary file would break the
    // equality.
    QStringList expectedFiles = c.present;
    expectedFiles << QString::fromLatin1(c.expected);
    expectedFiles.sort();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expectedFiles);
  }
}

// Without a starting number the names are chosen by CreateStillFile itself. Fifty calls must give
// fifty different _sn….bmp files, all still present at the end.
TEST(StillName, RandomNamesAreDistinctAndExclusive) {
  QTemporaryDir dir;
  QStringList made;
  for (int i = 0; i < 50; ++i) {
    const std::optional<QString> still = CreateStillFile(dir.path());
    ASSERT_TRUE(still);
    EXPECT_FALSE(made.contains(*still));
    EXPECT_TRUE(QFileInfo(*still).fileName().startsWith(QStringLiteral("_sn")));
    EXPECT_TRUE(still->endsWith(QStringLiteral(".bmp")));
    made << *still;
  }
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 50);
}

// Two folders must both give no name: one that does not exist, and a path that is a plain file.
// Afterwards "plain" must be the only file in the parent, so the failed attempts leave nothing
// behind.
TEST(StillName, AFolderThatCannotTakeAFileGivesNoName) {
  QTemporaryDir dir;
  QFile plain(dir.filePath("plain"));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  for (const QString& folder : {dir.filePath("missing"), dir.filePath("plain")}) {
    SCOPED_TRACE(folder.toStdString());
    EXPECT_FALSE(CreateStillFile(folder, 1));
  }
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"plain"});
}

}  // namespace
}  // namespace snapshot
