// The companions' own copies: the file's own name, never over another file, the same bytes,
// no leftovers when refused, and old copies cleared by when they came.
#include "mailhandoff/MailCopies.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace mailhandoff {
namespace {

QByteArray read(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void write(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

mode_t modeOf(const QString& path) {
  struct stat info {};
  return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 07777;
}

// The copies and the folders they are made in are the owner's alone, whatever the process's
// umask and the file's own permissions: a program keeps the owner's execute bit; a file that
// others may read is copied (a hard link would share its permissions) and left as it is.
TEST(MailCopiesTest, CopiesAndTheirFoldersAreTheOwnersAlone) {
  QTemporaryDir root;
  const mode_t oldMask = ::umask(0);
  struct Case {
    const char* name;
    mode_t mode;      // of the original
    mode_t expected;  // of the copy
    bool linked;      // the same file as the original
  };
  const Case cases[] = {
      {"own.wav", 0600, 0600, true},     {"own.exe", 0700, 0700, true},
      {"shared.wav", 0644, 0600, false}, {"shared.exe", 0755, 0700, false},
      {"open.bmp", 0666, 0600, false},
  };
  const QString mail = root.filePath("Program/Data/Mail");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = root.filePath(QString::fromLatin1(c.name));
    write(file, c.name);
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), c.mode), 0);
    for (const QString& where : {mail, mail + "-again"}) {
      const std::optional<QString> copy = MakeMailCopy(file, where);
      ASSERT_TRUE(copy.has_value());
      EXPECT_EQ(modeOf(*copy), c.expected) << std::oct << modeOf(*copy);
      EXPECT_EQ(QFileInfo(*copy).fileName(), QString::fromLatin1(c.name));
      EXPECT_EQ(read(*copy), QByteArray(c.name));
      struct stat a {
      }, b{};
      ::stat(QFile::encodeName(file).constData(), &a);
      ::stat(QFile::encodeName(*copy).constData(), &b);
      EXPECT_EQ(a.st_ino == b.st_ino, c.linked);
    }
    EXPECT_EQ(modeOf(file), c.mode) << "the original is left as it is";
  }
  // A second copy of a name goes to a numbered folder, the owner's too.
  const std::optional<QString> second = MakeMailCopy(root.filePath("own.wav"), mail);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(*second, mail + "/1/own.wav");
  for (const QString& folder :
       {root.filePath("Program"), root.filePath("Program/Data"), mail, mail + "/1"})
    EXPECT_EQ(modeOf(folder), 0700u) << folder.toStdString() << " " << std::oct << modeOf(folder);
  ::umask(oldMask);
}

TEST(MailCopiesTest, CopiesKeepTheNameAndNeverReplaceAFile) {
  QTemporaryDir root;
  const QString mail = root.filePath("Data/Mail");
  const QString first = root.filePath("Video/it's a,b \xC3\xA9.exe");
  const QString second = root.filePath("Other/it's a,b \xC3\xA9.exe");  // same name, other bytes
  write(first, "first message");
  write(second, "second message");

  struct Case {
    QString file;
    QString expected;  // where the copy lands
    QByteArray bytes;
  };
  const QString name = QFileInfo(first).fileName();
  const Case cases[] = {
      {first, mail + "/" + name, "first message"},
      {second, mail + "/1/" + name, "second message"},
      {first, mail + "/2/" + name, "first message"},
  };
  for (const Case& c : cases) {
    const std::optional<QString> copy = MakeMailCopy(c.file, mail);
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(*copy, c.expected);
    EXPECT_EQ(read(*copy), c.bytes);
  }
  // Earlier copies are as they were, and the originals too.
  EXPECT_EQ(read(mail + "/" + name), "first message");
  EXPECT_EQ(read(mail + "/1/" + name), "second message");
  EXPECT_EQ(read(first), "first message");
  // Deleting the original (as the panel does) leaves the copy whole.
  ASSERT_TRUE(QFile::remove(first));
  EXPECT_EQ(read(mail + "/" + name), "first message");
}

TEST(MailCopiesTest, RefusedFilesLeaveNothing) {
  QTemporaryDir root;
  const QString mail = root.filePath("Data/Mail");
  write(root.filePath("real.exe"), "x");
  QDir().mkpath(root.filePath("folder.exe"));
  const QString cases[] = {root.filePath("missing.exe"), root.filePath("folder.exe"),
                           QStringLiteral("relative.exe"), QString()};
  for (const QString& file : cases)
    EXPECT_FALSE(MakeMailCopy(file, mail).has_value()) << file.toStdString();
  EXPECT_TRUE(
      QDir(mail).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

TEST(MailCopiesTest, OldCopiesGoByWhenTheyCame) {
  QTemporaryDir root;
  const QString mail = root.filePath("Data/Mail");
  write(root.filePath("a.exe"), "a");
  write(root.filePath("b/a.exe"), "b");
  ASSERT_TRUE(MakeMailCopy(root.filePath("a.exe"), mail));
  ASSERT_TRUE(MakeMailCopy(root.filePath("b/a.exe"), mail));
  const QDateTime now = QDateTime::currentDateTime();
  struct Case {
    int daysLater;
    int removed;
    bool subfolderLeft;
  };
  const Case cases[] = {{0, 0, true}, {kMailCopyDays - 1, 0, true}, {kMailCopyDays + 1, 2, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(RemoveOldCopies(mail, now.addDays(c.daysLater)), c.removed) << c.daysLater;
    EXPECT_EQ(QDir(mail + "/1").exists(), c.subfolderLeft) << c.daysLater;
  }
  EXPECT_EQ(read(root.filePath("a.exe")), "a") << "the originals stay";
  EXPECT_EQ(RemoveOldCopies(root.filePath("nothing-here"), now), 0);
}

}  // namespace
}  // namespace mailhandoff
