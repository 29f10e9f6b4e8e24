// A file written beside its target: the target is its old self or the whole new file, and
// nothing else is left in the folder, whatever happens on the way.
#include "platform/PendingFile.h"

#include "support/FileConditions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

using paneltest::ReadAll;
using paneltest::WriteAll;

// Hidden entries are listed too, so a leftover pending file shows up even if its name starts with
// a dot. Sorting by name keeps comparisons stable.
QStringList Listing(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Returns the permission and special bits, 07777. It gives 0 when stat fails, which no expected
// mode equals.
mode_t ModeOf(const QString& path) {
  struct stat status {};
  return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? (status.st_mode & 07777) : 0;
}

// Sets the umask for one test and puts the old one back.
class Umask {
 public:
  // umask() returns the previous mask, which the destructor puts back. The mask is process-wide.
  explicit Umask(mode_t mask) : previous_(::umask(mask)) {}
  ~Umask() { ::umask(previous_); }

 private:
  mode_t previous_;
};

class PendingFileTest : public ::testing::Test {
 protected:
  QString path(const QString& name) const { return dir_.filePath(name); }
  QTemporaryDir dir_;
};

// Each case checks that commit publishes exactly the new bytes. A longer old target must leave no
// tail, and empty new content gives an empty target. After commit, the pending file is gone, its
// descriptor is closed, and a second commit fails.
TEST_F(PendingFileTest, CommitReplacesTheTargetWholeAndLeavesNothingElse) {
  struct Case {
    const char* name;
    QByteArray before;  // empty: no target yet
    QByteArray after;
  };
  const Case cases[] = {
      {"new target", {}, "fresh content"},
      {"longer old target", QByteArray(5000, 'o'), "short"},
      {"shorter old target", "old", QByteArray(70000, 'n')},
      {"empty new content", "old", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString target = path(QStringLiteral("message.exe"));
    QFile::remove(target);
    // An empty "before" stands for no target, so an empty old target is not covered.
    if (!c.before.isEmpty()) {
      ASSERT_TRUE(WriteAll(target, c.before));
    }
    auto pending = PendingFile::Beside(target);
    ASSERT_TRUE(pending.ok()) << pending.error().error().toStdString();
    PendingFile file = std::move(pending).value();
    // The pending file is made in the target's own folder.
    EXPECT_EQ(QFileInfo(file.path()).absolutePath(), QFileInfo(target).absolutePath());
    ASSERT_TRUE(file.write(c.after.left(c.after.size() / 2)).ok());
    // Half written: the target is still its old self.
    EXPECT_EQ(QFileInfo::exists(target), !c.before.isEmpty());
    if (!c.before.isEmpty()) {
      EXPECT_EQ(ReadAll(target), c.before);
    }
    ASSERT_TRUE(file.write(c.after.mid(c.after.size() / 2)).ok());
    const Status committed = file.commit();
    ASSERT_TRUE(committed.ok()) << committed.error().toStdString();
    EXPECT_EQ(ReadAll(target), c.after);
    // Only the target remains: the pending file became it, and no copy is left behind.
    EXPECT_EQ(Listing(dir_.path()), QStringList{"message.exe"});
    EXPECT_EQ(file.descriptor(), -1);
    EXPECT_FALSE(file.commit().ok()) << "a pending file commits once";
  }
}

// A pending file dropped without commit is removed and the old target stays. discard() does the
// same at once. Any write or commit after discard fails.
TEST_F(PendingFileTest, AFileNotCommittedIsRemovedAndTheTargetKept) {
  const QString target = path(QStringLiteral("kept.wav"));
  ASSERT_TRUE(WriteAll(target, "old sound"));
  {
    auto pending = PendingFile::Beside(target);
    ASSERT_TRUE(pending.ok());
    PendingFile file = std::move(pending).value();
    ASSERT_TRUE(file.write("half of the new one").ok());
    // Before the drop, the folder holds the target and the pending file.
    EXPECT_EQ(Listing(dir_.path()).size(), 2);
  }  // dropped, as on an error or a Cancel
  EXPECT_EQ(Listing(dir_.path()), QStringList{"kept.wav"});
  {
    auto pending = PendingFile::Beside(target);
    ASSERT_TRUE(pending.ok());
    PendingFile file = std::move(pending).value();
    file.discard();
    EXPECT_FALSE(file.write("late").ok());
    EXPECT_FALSE(file.commit().ok());
  }
  EXPECT_EQ(ReadAll(target), "old sound");
  EXPECT_EQ(Listing(dir_.path()), QStringList{"kept.wav"});
}

// Moving hands the open file to the new holder. The moved-from object has descriptor -1, and its
// discard() leaves the new holder's file alone, so both halves "abc" and "def" reach the target.
TEST_F(PendingFileTest, AMovedPendingFileIsOwnedByItsNewHolderOnly) {
  const QString target = path(QStringLiteral("moved.bin"));
  auto pending = PendingFile::Beside(target);
  ASSERT_TRUE(pending.ok());
  PendingFile first = std::move(pending).value();
  ASSERT_TRUE(first.write("abc").ok());
  PendingFile second = std::move(first);
  EXPECT_EQ(first.descriptor(), -1);
  first.discard();  // must not remove the file the second one holds
  ASSERT_TRUE(second.write("def").ok());
  ASSERT_TRUE(second.commit().ok());
  EXPECT_EQ(ReadAll(target), "abcdef");

  // Assigning over a pending file drops what it held.
  auto a = PendingFile::Beside(path(QStringLiteral("a.bin")));
  auto b = PendingFile::Beside(path(QStringLiteral("b.bin")));
  ASSERT_TRUE(a.ok() && b.ok());
  PendingFile held = std::move(a).value();
  // Move-assigning drops the file held before. a.bin is never committed and never appears; only
  // b.bin and the earlier moved.bin remain.
  held = std::move(b).value();
  ASSERT_TRUE(held.commit().ok());
  EXPECT_EQ(Listing(dir_.path()), (QStringList{"b.bin", "moved.bin"}));
}

// path() names a real file, so code that opens by name can write it, and commit publishes those
// bytes.
TEST_F(PendingFileTest, WritersThatOpenByNameWriteThePendingFile) {
  const QString target = path(QStringLiteral("video.mp4"));
  auto pending = PendingFile::Beside(target);
  ASSERT_TRUE(pending.ok());
  PendingFile file = std::move(pending).value();
  ASSERT_TRUE(WriteAll(file.path(), "written by name"));
  ASSERT_TRUE(file.commit().ok());
  EXPECT_EQ(ReadAll(target), "written by name");
}

TEST_F(PendingFileTest, PermissionsFollowTheUmaskAndMessagesBecomePrograms) {
  struct Case {
    mode_t umask;
    bool executable;
    mode_t expected;
  };
  // The mode is 0666 or, for executables, 0777, masked by the umask. 022 gives 0644 or 0755, 077
  // gives 0600, and 027 for an executable gives 0750.
  const Case cases[] = {
      {022, false, 0644},
      {077, false, 0600},
      {022, true, 0755},
      {027, true, 0750},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << "umask " << c.umask << " exe " << c.executable);
    const Umask mask(c.umask);
    const QString target = path(QStringLiteral("perm.exe"));
    CommitOptions options;
    options.executable = c.executable;
    options.durable = true;
    ASSERT_TRUE(WriteFileAtomically(target, "#!/bin/sh\n", options).ok());
    EXPECT_EQ(ModeOf(target), c.expected);
  }
}

// Each failure returns a not-ok Status, and the target keeps its old content. The final listing
// shows no pending file is left by any of the failures.
TEST_F(PendingFileTest, FailuresSayWhyAndLeaveTheTargetAsItWas) {
  // A folder that does not exist takes no new file.
  const Status missing = WriteFileAtomically(path(QStringLiteral("no/such/folder/x.exe")), "x");
  EXPECT_FALSE(missing.ok());
  EXPECT_TRUE(missing.error().contains(QStringLiteral("x.exe"))) << missing.error().toStdString();

  // A read-only folder: the old file is never rewritten in place instead.
  const QString locked = path(QStringLiteral("locked"));
  ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("locked")));
  ASSERT_TRUE(WriteAll(locked + QStringLiteral("/old.exe"), "old"));
  {
    // With the folder read-only, no pending file can be made beside old.exe. The write fails
    // instead of rewriting old.exe in place.
    paneltest::ReadOnlyFolder readOnly(locked);
    ASSERT_TRUE(readOnly.ok());
    EXPECT_FALSE(WriteFileAtomically(locked + QStringLiteral("/old.exe"), "new").ok());
  }
  EXPECT_EQ(ReadAll(locked + QStringLiteral("/old.exe")), "old");
  EXPECT_EQ(Listing(locked), QStringList{"old.exe"});

  // A target that is a folder: the rename fails and the pending file goes.
  const QString folderTarget = path(QStringLiteral("folder.exe"));
  ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("folder.exe")));
  ASSERT_TRUE(WriteAll(folderTarget + QStringLiteral("/inside"), "kept"));
  EXPECT_FALSE(WriteFileAtomically(folderTarget, "new").ok());
  EXPECT_EQ(ReadAll(folderTarget + QStringLiteral("/inside")), "kept");

  // A full disk: the write fails, and dropping the file leaves the old target.
  const QString full = path(QStringLiteral("full.exe"));
  ASSERT_TRUE(WriteAll(full, "old content"));
  {
    // A 4096-byte size limit makes the 100000-byte write fail partway, and the error text is not
    // empty.
    paneltest::FileSizeLimit limit(4096);
    ASSERT_TRUE(limit.ok());
    const Status written = WriteFileAtomically(full, QByteArray(100000, 'x'));
    EXPECT_FALSE(written.ok());
    EXPECT_FALSE(written.error().isEmpty());
  }
  EXPECT_EQ(ReadAll(full), "old content");
  EXPECT_EQ(Listing(dir_.path()), (QStringList{"folder.exe", "full.exe", "locked"}));
}

// At 255 characters, the name length limit on common file systems, the pending file's name cannot
// just extend the target's. The commit still succeeds and leaves one entry.
TEST_F(PendingFileTest, ALongestNameStillGetsAPendingFileBesideIt) {
  const QString target = path(QString(255, u'n'));
  ASSERT_TRUE(WriteFileAtomically(target, "long").ok());
  EXPECT_EQ(ReadAll(target), "long");
  EXPECT_EQ(Listing(dir_.path()).size(), 1);
}

}  // namespace
}  // namespace platform
