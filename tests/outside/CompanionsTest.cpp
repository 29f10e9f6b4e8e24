// Finding the companion programs in the program folder: any letter case, files only, nothing
// outside the folder.
#include "outside/Companions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace outside {
namespace {

void touch(const QString& path) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

TEST(CompanionsTest, NamesAreTheSuitesFileNames) {
  EXPECT_STREQ(kMailProgram, "OvMail.exe");
  EXPECT_STREQ(kMapiGoBetween, "ovMAPI.exe");
  EXPECT_STREQ(kWavePlayer, "_wp.exe");
  EXPECT_STREQ(kTalwenProgram, "Talwen.exe");
  EXPECT_STREQ(kAviPanelProgram, "OvAVIPanel.exe");
  EXPECT_STREQ(kAlbumProgram, "OvAlbum.exe");
}

TEST(CompanionsTest, PresenceByFileNameInAnyCase) {
  struct Case {
    const char* onDisk;  // file created in the program folder; "" none
    bool asFolder;       // create a folder of that name instead
    const char* askedFor;
    const char* expectedName;  // name part of CompanionPath; "" when absent
  };
  const Case cases[] = {
      {"OvMail.exe", false, kMailProgram, "OvMail.exe"},
      {"ovmail.EXE", false, kMailProgram, "ovmail.EXE"},
      {"OVMAIL.EXE", false, kMailProgram, "OVMAIL.EXE"},
      {"talwen.exe", false, kTalwenProgram, "talwen.exe"},
      {"OvMail.exe", false, kTalwenProgram, ""},
      {"OvMail.exe.bak", false, kMailProgram, ""},
      {"", false, kAlbumProgram, ""},
      {"OvAVIPanel.exe", true, kAviPanelProgram, ""},
      {"_WP.exe", false, kWavePlayer, "_WP.exe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.onDisk) + " asked for " + c.askedFor);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString onDisk = QString::fromLatin1(c.onDisk);
    if (!onDisk.isEmpty()) {
      if (c.asFolder) {
        ASSERT_TRUE(QDir(folder.path()).mkdir(onDisk));
      } else {
        touch(folder.filePath(onDisk));
      }
    }
    const QString asked = QString::fromLatin1(c.askedFor);
    const QString expected = QString::fromLatin1(c.expectedName);
    const QString path = CompanionPath(folder.path(), asked);
    EXPECT_EQ(path, expected.isEmpty() ? QString() : folder.filePath(expected));
    EXPECT_EQ(CompanionPresent(folder.path(), asked), !expected.isEmpty());
    // The folder given with its trailing separator, as the panel keeps it, finds the same.
    EXPECT_EQ(CompanionPresent(folder.path() + u'/', asked), !expected.isEmpty());
  }
}

TEST(CompanionsTest, OnlyTheProgramFolderIsSearched) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QString program = root.filePath(QStringLiteral("program"));
  ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("program/sub")));
  touch(root.filePath(QStringLiteral("OvMail.exe")));          // beside the program folder
  touch(root.filePath(QStringLiteral("program/sub/Talwen.exe")));  // below it
  EXPECT_FALSE(CompanionPresent(program, QString::fromLatin1(kMailProgram)));
  EXPECT_FALSE(CompanionPresent(program, QString::fromLatin1(kTalwenProgram)));
  EXPECT_FALSE(CompanionPresent(program, QStringLiteral("../OvMail.exe")));
  EXPECT_FALSE(CompanionPresent(program, QStringLiteral("sub/Talwen.exe")));
  EXPECT_FALSE(CompanionPresent(program, QString()));
}

}  // namespace
}  // namespace outside
