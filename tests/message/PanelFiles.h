// A real panel over a temporary program folder (the built player stub, Data/Video, Data/Audio),
// with scripted answers and a manual clock, for the open and save tests.
#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

#include "support/FileConditions.h"
#include "support/PanelFixture.h"
#include "MessageTestFiles.h"
#include "app/vmailmain.h"
#include "support/SessionProbe.h"
#include "message/MakeReport.h"
#include "platform/ManualClock.h"
#include "platform/ScriptedInteraction.h"

namespace paneltest {

// The panel test fixture.
class PanelFiles : public testsupport::PanelFixture {
 protected:
  void SetUp() override {
    PanelFixture::SetUp();
    MakeFolders({"prog/Data/Video", "prog/Data/Audio", "out"});
    ASSERT_TRUE(
        QFile::copy(messagetest::PanelFile("_VExtract.exe"), programFolder() + "_VExtract.exe"));
    QFile::setPermissions(programFolder() + "_VExtract.exe",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                              QFileDevice::ReadOther | QFileDevice::ExeOther);
  }

  QString out(const QString& name) const { return root.path() + "/out/" + name; }

  // The panel in a size class (0 small, 1 big, 2 VGA), created and shown as the start does.
  app::TSKYVANE& Create(int vdoSize = 0) { return CreateInSizeClass(vdoSize, false); }

  // Opens through the Open button and the open dialog.
  void OpenByDialog(const QString& file) {
    user.chooseFile(file);
    panel->TransparentButton_OpenClick(panel.get());
  }

  // A message of the test data assembled into `target` as the panel's save does it (with the
  // program folder's player stub, the panel's HeaderOffset); false when nothing was written.
  bool MakeMessage(const QString& target, uint16_t width, uint16_t height, bool withSound = true) {
    int headerOffset = panel->session.HeaderOffset();
    const bool made =
        messagefile::MakeAndReport(panel.get(), programFolder() + "_VExtract.exe",
                                   messagetest::DataFile("video.dat"),
                                   withSound ? messagetest::DataFile("sound.wav") : QString(),
                                   target, width, height, headerOffset)
            .ok();
    session::MessageSessionProbe(panel->session).HeaderOffset(headerOffset);
    return made;
  }

  // The texts of the boxes shown since the last clearRecords.
  QStringList BoxTexts() const {
    QStringList texts;
    for (const auto& box : user.boxes()) texts << box.text;
    return texts;
  }
};

}  // namespace paneltest
