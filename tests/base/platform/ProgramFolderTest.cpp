// The program folder and the folder part of a file's path.
#include <QCoreApplication>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "platform/ProgramFolder.h"

namespace {

TEST(ProgramFolder, FolderPartOfAFilePath) {
  struct Row {
    const char* file;
    const char* folder;
  };
  const Row rows[] = {
      {"/opt/panel/Skyvane", "/opt/panel/"},
      {"/opt/panel/", "/opt/panel/"},
      {"/Skyvane", "/"},
      {"relative/dir/Skyvane", "relative/dir/"},
      {"Skyvane", ""},
      {"", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    EXPECT_EQ(platform::FolderOfFile(QString::fromUtf8(row.file)), QString::fromUtf8(row.folder));
  }
}

TEST(ProgramFolder, IsTheRunningProgramsFolderWithASlash) {
  const QString folder = platform::ProgramFolder();
  ASSERT_TRUE(folder.endsWith(u'/'));
  // This test program's own file is found there by its name.
  const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  EXPECT_TRUE(QFileInfo::exists(folder + self)) << folder.toStdString();
  EXPECT_EQ(QFileInfo(folder).canonicalFilePath(),
            QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath());
}

}  // namespace
