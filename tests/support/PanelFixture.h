// The ground of every test of the real panel: a temporary program folder with its own settings
// folder (XDG_CONFIG_HOME), a manual clock, scripted answers to every box and dialog, and the
// panel made as the start routine makes it. A subject's fixture derives from it and adds what it
// needs (devices, the player stub, more folders), calling SetUp and TearDown of this one.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>

#include "app/vmailmain.h"
#include "platform/ManualClock.h"
#include "platform/ScriptedInteraction.h"

namespace testsupport {

class PanelFixture : public testing::Test {
 protected:
  // `clockStart`: the manual clock's first reading, in milliseconds.
  explicit PanelFixture(uint32_t clockStart = 0) : clock(clockStart) {}

  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    user.install();
    MakeFolders({"prog", "config"});
    savedConfig_ = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", root.filePath(QStringLiteral("config")).toLocal8Bit());
  }
  // The panel goes first, while the devices a subject installed are still there.
  void TearDown() override {
    panel.reset();
    qputenv("XDG_CONFIG_HOME", savedConfig_);
  }

  QString programFolder() const { return root.path() + QStringLiteral("/prog/"); }

  // Folders under the temporary root ("prog/Data/Video").
  void MakeFolders(std::initializer_list<const char*> folders) {
    for (const char* folder : folders)
      ASSERT_TRUE(QDir(root.path()).mkpath(QString::fromLatin1(folder))) << folder;
  }

  // Writes the panel's settings file (a missing one means the first run).
  void WriteSettings(const QByteArray& ini) {
    QFile settings(programFolder() + QStringLiteral("Skyvane.INI"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    ASSERT_EQ(settings.write(ini), ini.size());
  }

  // The panel created as the start routine does (the form's create step run); the settings
  // file is left as it is. `beforeCreate` sets up what the create step reads (the screen).
  app::TSKYVANE& CreatePanel(const std::function<void(app::TSKYVANE&)>& beforeCreate = {}) {
    panel.reset();
    panel = std::make_unique<app::TSKYVANE>(
        app::PanelSetup(programFolder() + QStringLiteral("Skyvane"), clock));
    // The test folder has no skins on purpose; the skin tests turn the warning on again.
    panel->layoutState.ReportMissingSkins = false;
    if (beforeCreate) beforeCreate(*panel);
    panel->FormCreate(panel.get());
    return *panel;
  }

  // The panel in size class `vdoSize` (0 small, 1 big, 2 VGA), created and, when asked, shown;
  // the boxes of its start are forgotten.
  app::TSKYVANE& CreateInSizeClass(int vdoSize, bool show) {
    WriteSettings(QStringLiteral("[VideoSetup]\nVdoSize=%1\n").arg(vdoSize).toLatin1());
    CreatePanel();
    if (show) panel->show();
    user.clearRecords();
    return *panel;
  }

  QTemporaryDir root;
  platform::ManualClock clock;
  platform::ScriptedInteraction user;
  std::unique_ptr<app::TSKYVANE> panel;

 private:
  QByteArray savedConfig_;
};

}  // namespace testsupport
