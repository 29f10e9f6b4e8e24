// A real panel over a temporary program folder (the built player stub, Data/Video, Data/Audio),
// with scripted answers and a manual clock, for the open and save tests.
#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

#include "support/FileConditions.h"
#include "MessageTestFiles.h"
#include "app/vmailmain.h"
#include "platform/ManualClock.h"
#include "platform/ScriptedInteraction.h"

namespace paneltest {

// The panel test fixture.
class PanelFiles : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    user.install();
    for (const char* folder : {"prog/Data/Video", "prog/Data/Audio", "config", "out"})
      ASSERT_TRUE(QDir(root.path()).mkpath(QString::fromLatin1(folder)));
    ASSERT_TRUE(
        QFile::copy(messagetest::PanelFile("_VExtract.exe"), programFolder() + "_VExtract.exe"));
    QFile::setPermissions(programFolder() + "_VExtract.exe",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                              QFileDevice::ReadOther | QFileDevice::ExeOther);
    savedConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", root.filePath("config").toLocal8Bit());
  }
  void TearDown() override {
    panel.reset();
    qputenv("XDG_CONFIG_HOME", savedConfig);
  }

  QString programFolder() const { return root.path() + "/prog/"; }
  QString out(const QString& name) const { return root.path() + "/out/" + name; }

  // The panel in a size class (0 small, 1 big, 2 VGA), created and shown as the start does.
  app::TSKYVANE& Create(int vdoSize = 0) {
    panel.reset();
    WriteAll(programFolder() + "Skyvane.INI",
             QStringLiteral("[VideoSetup]\nVdoSize=%1\n").arg(vdoSize).toLatin1());
    panel = std::make_unique<app::TSKYVANE>(app::PanelSetup(programFolder() + "Skyvane", clock));
    panel->FormCreate(panel.get());
    user.clearRecords();
    return *panel;
  }

  // Opens through the Open button and the open dialog.
  void OpenByDialog(const QString& file) {
    user.chooseFile(file);
    panel->TransparentButton_OpenClick(panel.get());
  }

  // The texts of the boxes shown since the last clearRecords.
  QStringList BoxTexts() const {
    QStringList texts;
    for (const auto& box : user.boxes()) texts << box.text;
    return texts;
  }

  QTemporaryDir root;
  QByteArray savedConfig;
  platform::ManualClock clock;
  platform::ScriptedInteraction user;
  std::unique_ptr<app::TSKYVANE> panel;
};

}  // namespace paneltest
