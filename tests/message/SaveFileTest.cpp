// The panel's whole-file writing and its save-name rules.
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/FileConditions.h"
#include "MessageTestFiles.h"
#include "message/SaveFile.h"
#include "platform/Files.h"

namespace {

using messagefile::ResolveSaveName;

// Each extension comes from the pattern after a description and '|', in lower case. The trailing
// "||" adds no entry, while "*.*", "*.bmp;*.jpg" and "*" each give an empty string, so positions
// still line up with the filter's entries.
TEST(SaveName, FilterExtensions) {
  EXPECT_EQ(
      messagefile::FilterExtensions("Avi Files (*.avi)|*.avi|Self-ExecutableFiles (*.exe)|*.exe||"),
      (QStringList{"avi", "exe"}));
  EXPECT_EQ(messagefile::FilterExtensions("Audio Wave Files (*.wav)|*.WAV"), (QStringList{"wav"}));
  EXPECT_EQ(messagefile::FilterExtensions("All|*.*|Pictures|*.bmp;*.jpg|Any|*"),
            (QStringList{"", "", ""}));
  EXPECT_EQ(messagefile::FilterExtensions(""), QStringList());
}

// Each row holds the typed name, the filter, the 1-based entry chosen in the dialog, then the
// expected name and entry.
TEST(SaveName, TypedNamesAgainstTheFilter) {
  const QString avi = "Avi Files (*.avi)|*.avi|Self-ExecutableFiles (*.exe)|*.exe||";
  const QString exe = "Self-ExecutableFiles (*.exe)|*.exe";
  struct Row {
    const char* typed;
    QString filter;
    int index;
    const char* name;
    int chosen;
  };
  // An extension that matches any entry, in any case, is kept and picks that entry, so clip.EXE
  // gives 2. Otherwise the chosen entry's extension is appended even after another dot: clip.v1
  // becomes clip.v1.avi, and clip.avi.bak becomes clip.avi.bak.exe because only the last suffix
  // counts. A dot in the folder part is ignored.
  const Row rows[] = {
      {"/d/clip", avi, 1, "/d/clip.avi", 1},
      {"/d/clip", avi, 2, "/d/clip.exe", 2},
      {"/d/clip.exe", avi, 1, "/d/clip.exe", 2},
      {"/d/clip.EXE", avi, 1, "/d/clip.EXE", 2},
      {"/d/clip.avi", avi, 2, "/d/clip.avi", 1},
      {"/d/clip.v1", avi, 1, "/d/clip.v1.avi", 1},
      {"/d/clip.avi.bak", avi, 2, "/d/clip.avi.bak.exe", 2},
      {"/d/clip.avi", exe, 1, "/d/clip.avi.exe", 1},
      {"/d/.exe", exe, 1, "/d/.exe.exe", 1},
      {"/d.x/clip", exe, 1, "/d.x/clip.exe", 1},
      {"/d/clip.", exe, 1, "/d/clip..exe", 1},
      {"", exe, 1, "", 1},
      {"/d/clip", "All|*.*", 1, "/d/clip", 1},
      {"/d/clip", exe, 3, "/d/clip", 3},  // an index past the filter adds nothing
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typed);
    const messagefile::SaveName name = ResolveSaveName(row.typed, row.filter, row.index);
    EXPECT_EQ(name.fileName, QString::fromLatin1(row.name));
    EXPECT_EQ(name.filterIndex, row.chosen);
  }
}

// Each test gets its own temporary folder, and path() joins a name onto it.
class SaveFile : public testing::Test {
 protected:
  QString path(const QString& name) const { return dir.path() + "/" + name; }
  QTemporaryDir dir;
};

TEST_F(SaveFile, WritesWholeWithPermissions) {
  struct Row {
    const char* name;
    bool executable;
  };
  // Being executable follows the final suffix in any case, so d.exe.wav is not executable.
  for (const Row& row :
       {Row{"a.exe", true}, Row{"b.EXE", true}, Row{"c.wav", false}, Row{"d.exe.wav", false}}) {
    SCOPED_TRACE(row.name);
    // 5000 bytes checks that the file is written in full and not just a first buffer.
    ASSERT_TRUE(messagefile::WriteWhole(path(row.name), QByteArray(5000, 'w')).ok());
    EXPECT_EQ(paneltest::ReadAll(path(row.name)), QByteArray(5000, 'w'));
    EXPECT_EQ(QFileInfo(path(row.name)).isExecutable(), row.executable);
  }
}

// Writes that cannot complete keep the old file whole and leave no other file behind.
TEST_F(SaveFile, FailuresLeaveTheOldFile) {
  const QByteArray old(300, 'o');
  // 100000 bytes is far over the 4096-byte limit used below, so the full-disk rows fail partway
  // through the data.
  const QByteArray big(100000, 'n');
  ASSERT_TRUE(paneltest::WriteAll(path("big.src"), big));
  ASSERT_TRUE(QDir().mkpath(path("sub")));
  struct Row {
    const char* name;
    bool copy;      // the platform's whole-file copy, else WriteWhole
    bool fullDisk;  // else a folder that refuses new files
  };
  const Row rows[] = {{"write, read-only folder", false, false},
                      {"write, full disk", false, true},
                      {"copy, read-only folder", true, false},
                      {"copy, full disk", true, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const QString target = path("sub/t.exe");
    // The target is rewritten with the 300 old bytes for every row, so each row starts from the
    // same file.
    ASSERT_TRUE(paneltest::WriteAll(target, old));
    // This listing is compared after the failure to show that no temporary or partial file was
    // left beside the target.
    const QStringList before = messagetest::FilesIn(path("sub"));
    platform::Status status = platform::Status::success();
    {
      std::unique_ptr<paneltest::ReadOnlyFolder> locked;
      std::unique_ptr<paneltest::FileSizeLimit> full;
      if (row.fullDisk)
        full = std::make_unique<paneltest::FileSizeLimit>(4096);
      else
        locked = std::make_unique<paneltest::ReadOnlyFolder>(path("sub"));
      // The platform copy is held to the same rule as WriteWhole under both conditions.
      status = row.copy ? platform::CopyFileOverwrite(path("big.src"), target)
                        : messagefile::WriteWhole(target, big);
    }
    EXPECT_FALSE(status.ok());
    EXPECT_FALSE(status.error().isEmpty());
    EXPECT_EQ(paneltest::ReadAll(target), old);
    EXPECT_EQ(messagetest::FilesIn(path("sub")), before);
  }
}

}  // namespace
