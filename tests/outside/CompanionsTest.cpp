// Finding the companion programs in the program folder: any letter case, files only, nothing
// outside the folder.
#include "outside/Companions.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include "platform/RuntimeFolder.h"

namespace outside {
namespace {

void touch(const QString& path) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

// The companions the build puts beside the panel are found under the names the panel looks
// for, each a program that runs (the others are not part of this build; the panel's tests look
// for them by those names).
TEST(CompanionsTest, TheBuiltCompanionsAreFoundByTheirNames) {
  const QString folder = QStringLiteral(CORVANA_PANEL_DIR "/");
  for (const char* name : {kMailProgram, kMapiGoBetween, kWavePlayer}) {
    SCOPED_TRACE(name);
    const QString found = CompanionPath(folder, QString::fromLatin1(name));
    EXPECT_EQ(found, folder + QString::fromLatin1(name)) << "the name as the build writes it";
    EXPECT_TRUE(QFileInfo(found).isExecutable());
    EXPECT_TRUE(CompanionPresent(folder, QString::fromLatin1(name)));
  }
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
  touch(root.filePath(QStringLiteral("OvMail.exe")));              // beside the program folder
  touch(root.filePath(QStringLiteral("program/sub/Talwen.exe")));  // below it
  EXPECT_FALSE(CompanionPresent(program, QString::fromLatin1(kMailProgram)));
  EXPECT_FALSE(CompanionPresent(program, QString::fromLatin1(kTalwenProgram)));
  EXPECT_FALSE(CompanionPresent(program, QStringLiteral("../OvMail.exe")));
  EXPECT_FALSE(CompanionPresent(program, QStringLiteral("sub/Talwen.exe")));
  EXPECT_FALSE(CompanionPresent(program, QString()));
}

}  // namespace
}  // namespace outside

namespace outside {
namespace {

// Starting a companion whose window the panel needs: an existing window is used as it is, a
// missing program fails to start, a program that shows no window is waited for a bounded
// time, and one that does is started once, in whatever case its file name has on disk.
class CompanionStartTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(runtime_.isValid());
    ASSERT_TRUE(program_.isValid());
    platform::SetRuntimeFolder(runtime_.path());
  }
  void TearDown() override {
    if (const platform::RemoteWindow started = platform::FindWindow(kClass, QString()))
      platform::SendMessage(started, platform::WM_USER + 13, 0, 0);  // the helper ends itself
    platform::SetRuntimeFolder(QString());
  }

  // A program in the program folder that counts its starts in "starts" and then runs `tail`.
  void writeProgram(const QString& name, const QString& tail) {
    const QString path = QDir(program_.path()).filePath(name);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("#!/bin/sh\necho started >> '%1/starts'\n%2\n")
                   .arg(program_.path(), tail)
                   .toUtf8());
    file.close();
    ASSERT_TRUE(file.setPermissions(file.permissions() | QFileDevice::ExeOwner));
  }
  int starts() const {
    QFile file(QDir(program_.path()).filePath(QStringLiteral("starts")));
    if (!file.open(QIODevice::ReadOnly)) return 0;
    return static_cast<int>(file.readAll().count('\n'));
  }

  static inline const QString kClass = QStringLiteral("TOVMAIL");
  QTemporaryDir runtime_;
  QTemporaryDir program_;
};

TEST_F(CompanionStartTest, StartsOnceAndWaitsABoundedTime) {
  const QString peer = QStringLiteral("exec '%1' window '%2' TOVMAIL 'Started'")
                           .arg(QStringLiteral(REGISTRY_PEER), runtime_.path());
  struct Case {
    const char* what;
    const char* onDisk;  // program file name; "" none
    QString tail;        // what it does after counting its start
    int waitMs;
    bool started;
    bool startFailed;
    bool window;
    int minMs;  // the wait lasted at least this long
  };
  const Case cases[] = {
      {"no program", "", QString(), 10000, true, true, false, 0},
      {"no window comes", "OvMail.exe", QStringLiteral("sleep 3"), 400, true, false, false, 400},
      {"window comes", "OvMail.exe", peer, 10000, true, false, true, 0},
      {"any case on disk", "OVMAIL.EXE", peer, 10000, true, false, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QDir(program_.path()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(program_.path()));
    if (*c.onDisk) writeProgram(QString::fromLatin1(c.onDisk), c.tail);

    QElapsedTimer clock;
    clock.start();
    const CompanionWindow got =
        FindOrStartCompanion(program_.path(), QString::fromLatin1(kMailProgram), kClass, c.waitMs);
    const qint64 elapsed = clock.elapsed();
    EXPECT_EQ(got.started, c.started);
    EXPECT_EQ(got.startFailed(), c.startFailed) << got.startResult;
    EXPECT_EQ(got.window.isNull(), !c.window);
    EXPECT_GE(elapsed, c.minMs);
    EXPECT_LT(elapsed, c.waitMs + 2000) << "the wait is bounded";
    EXPECT_EQ(starts(), *c.onDisk ? 1 : 0) << "started once";
    if (c.window) {
      EXPECT_EQ(got.window.title(), "Started");
      // Now that the window exists, it is used as it is: nothing more is started.
      const CompanionWindow again = FindOrStartCompanion(
          program_.path(), QString::fromLatin1(kMailProgram), kClass, c.waitMs);
      EXPECT_FALSE(again.started);
      EXPECT_EQ(again.window, got.window);
      EXPECT_EQ(starts(), 1);
      platform::SendMessage(got.window, platform::WM_USER + 13, 0, 0);
      QElapsedTimer gone;
      gone.start();
      while (platform::IsWindow(got.window) && gone.elapsed() < 10000) QThread::msleep(20);
      EXPECT_FALSE(platform::IsWindow(got.window));
    }
  }
}

}  // namespace
}  // namespace outside
