// The panel installed: its program folder is shared by every user and never written; each
// user's settings, messages and working files are kept in that user's own folders.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include "app/vmailmain.h"
#include "controls/TSlider.h"
#include "ovvideo/DeviceSource.h"
#include "platform/ProgramFolder.h"
#include "support/PanelFixture.h"

namespace {

// ASSERT_TRUE returns only from this helper, so the calling test goes on after a failed open; the
// path is printed with the failure.
void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write(bytes);
}

// Every file and folder below `folder`, with its size, to see that nothing was written there.
QStringList Contents(const QString& folder) {
  QStringList entries;
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    entries << it.filePath() + u' ' + QString::number(it.fileInfo().size());
  }
  // Sorted, so two listings of the same tree compare equal whatever order the iterator visits
  // entries in.
  entries.sort();
  return entries;
}

class InstalledPanel : public testsupport::PanelFixture {
 protected:
  void SetUp() override {
    PanelFixture::SetUp();
    camera.testPattern().size = QSize(360, 240);
    ovvideo::setDeviceSource(&camera);
    // A file named kInstalledLayoutMarker is written into the program folder. HOME and the XDG
    // config, data and state homes are pointed into root, and the tests then expect settings under
    // xc, data under xd and working files under xs.
    WriteFile(programFolder() + QString::fromLatin1(platform::kInstalledLayoutMarker), "");
    environment.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("xc")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("xd")));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), root.filePath(QStringLiteral("xs")));
  }
  void TearDown() override {
    PanelFixture::TearDown();
    ovvideo::setDeviceSource(nullptr);
  }

  app::TSKYVANE& CreateInstalled() {
    panel = std::make_unique<app::TSKYVANE>(
        app::PanelSetup(programFolder() + QStringLiteral("Skyvane"), clock, environment));
    // Skin warnings are turned off, so any box these tests see comes from the folder handling.
    panel->layoutState.ReportMissingSkins = false;
    panel->FormCreate(panel.get());
    panel->show();
    return *panel;
  }
  QString settingsFile() const { return root.filePath(QStringLiteral("xc/corvana/Skyvane.INI")); }
  QString data() const { return root.filePath(QStringLiteral("xd/corvana/")); }
  QString state() const { return root.filePath(QStringLiteral("xs/corvana/")); }

  QProcessEnvironment environment;
  ovvideo::BuiltinDevices camera{clock};
};

TEST_F(InstalledPanel, KeepsTheUsersFilesInTheUsersFoldersOnly) {
  // Files of the same names as working files, in the program folder and the data folder: the
  // close cleans the working folder alone.
  const QStringList working = {"a.tmp", "ovAviFile.dat", "ovAudio.dat", "_x.wav", "ovAVIFile.avi"};
  ASSERT_TRUE(QDir().mkpath(state()));
  ASSERT_TRUE(QDir().mkpath(data()));
  for (const QString& name : working) {
    WriteFile(programFolder() + name, "p");
    WriteFile(data() + name, "d");
  }
  const QStringList programBefore = Contents(programFolder());

  app::TSKYVANE& p = CreateInstalled();
  EXPECT_TRUE(user.boxes().empty());
  EXPECT_EQ(p.shell.ProgramFolder, programFolder());
  EXPECT_EQ(p.shell.DataFolder, data());
  EXPECT_EQ(p.shell.StateFolder, state());
  for (const char* folder : {"Data/Video", "Data/Audio", "Data/Snapshot", "Data/Mail"}) {
    SCOPED_TRACE(folder);
    const QFileInfo made(data() + QString::fromLatin1(folder));
    // Each data subfolder must exist and grant no read or write to group or others.
    EXPECT_TRUE(made.isDir());
    EXPECT_EQ(made.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                    QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());
  }
  // The working files go into the state folder only after the start, so only the close can have
  // removed them.
  for (const QString& name : working) WriteFile(state() + name, "s");
  p.TransparentButton_CloseClick(&p);
  // FormCloseDone must report a finished close before the settings file is read.
  ASSERT_TRUE(p.FormCloseDone());
  EXPECT_TRUE(user.boxes().empty());

  QFile settings(settingsFile());
  ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
  // The settings written on close are found in the user's config folder, holding the expected
  // CompressQuality entry.
  EXPECT_TRUE(settings.readAll().contains("CompressQuality=68"));
  // Names and sizes under the program folder are the same as before the start: nothing was written
  // or removed there.
  EXPECT_EQ(Contents(programFolder()), programBefore);
  // The same names are gone from the state folder but kept in the data folder.
  for (const QString& name : working) {
    EXPECT_FALSE(QFile::exists(state() + name)) << name.toStdString();
    EXPECT_TRUE(QFile::exists(data() + name)) << name.toStdString();
  }
}

TEST_F(InstalledPanel, SettingsSurviveARestart) {
  // A quality of 41 set on one panel is saved by its close and read back by a new panel. No
  // settings file may appear in the program folder.
  CreateInstalled().Slider_Quality->setValue(41);
  panel->TransparentButton_CloseClick(panel.get());
  ASSERT_TRUE(panel->FormCloseDone());
  EXPECT_EQ(CreateInstalled().Slider_Quality->Value(), 41);
  EXPECT_FALSE(QFile::exists(programFolder() + QStringLiteral("Skyvane.INI")));
}

TEST_F(InstalledPanel, ADataFolderThatCannotBeMadeIsToldOnceAndTheRestGoesOn) {
  // A plain file where the XDG data home should be keeps the data folder from being made.
  WriteFile(root.filePath(QStringLiteral("xd")), "not a folder");
  app::TSKYVANE& p = CreateInstalled();
  ASSERT_EQ(user.boxes().size(), 1u);
  const QString text = user.boxes()[0].text;
  // The box names the blocking path and offers a folder of the user's choice.
  EXPECT_TRUE(text.startsWith(QStringLiteral("The folder ") + root.filePath(QStringLiteral("xd")) +
                              QStringLiteral(" cannot be made: ")))
      << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("a folder of your choice"))) << text.toStdString();
  EXPECT_TRUE(QFileInfo(state()).isDir());  // recording still has its working folder
  p.TransparentButton_CloseClick(&p);
  ASSERT_TRUE(p.FormCloseDone());
  // Settings are still saved on close, and the blocking file keeps its contents.
  EXPECT_TRUE(QFile::exists(settingsFile()));
  QFile blocking(root.filePath(QStringLiteral("xd")));
  ASSERT_TRUE(blocking.open(QIODevice::ReadOnly));
  EXPECT_EQ(blocking.readAll(), QByteArray("not a folder"));
}

}  // namespace
