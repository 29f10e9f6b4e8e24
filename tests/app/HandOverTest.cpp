// The panel's receiving end of a hand-over: file names from a second start and the replies of
// the mail go-between, and the close filter.
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/Skyvane.h"
#include "app/vmailmain.h"
#include "mail/SetupMailDlg.h"
#include "mailprotocols/OvMapiProtocol.h"
#include "message/AviCvtDlg.h"
#include <QLabel>
#include "platform/RuntimeFolder.h"
#include "platform/WindowRegistry.h"

#include <QDir>
#include "platform/ScriptedInteraction.h"

namespace {

// Builds the copy-data record the panel receives: dwData carries the code that tells a file name
// from a mail reply, and bytes carries the payload. The tests pass lengths that include the
// terminating zero, e.g. 11 bytes for the 10-character "/tmp/m.exe".
platform::CopyData Record(uint32_t code, const QByteArray& bytes) {
  platform::CopyData data;
  data.dwData = code;
  data.bytes.assign(bytes.begin(), bytes.end());
  return data;
}

class HandOver : public testing::Test {
 protected:
  // The scripted user is installed before each test, so the boxes and beeps the panel raises are
  // recorded in user and can be counted.
  void SetUp() override { user.install(); }
  platform::ScriptedInteraction user;
  app::TSKYVANE panel{QStringLiteral("/nowhere/")};
};

TEST_F(HandOver, FileNameIsOpenedWithABeep) {
  // Code 0 marks a file name from a second start; a result of 1 means the panel took the name.
  const intptr_t result = panel.WMCopyData(Record(0, QByteArray("/tmp/m.exe", 11)));
  EXPECT_EQ(result, 1);
  EXPECT_EQ(panel.shell.CommandLineFile, QStringLiteral("/tmp/m.exe"));
  EXPECT_TRUE(panel.shell.UseOpenDialog);  // the open operation restores it when it ends
  EXPECT_EQ(user.beeps(), 1);
}

// The four rows cover a busy panel (recording or playing) and two kinds of empty name: a single
// zero byte, and no payload at all. Each must return 0 and leave CommandLineFile empty.
TEST_F(HandOver, RefusedWhileBusyOrForAnEmptyName) {
  struct Case {
    const char* name;
    bool recording, playing;
    QByteArray bytes;
  } cases[] = {
      {"recording", true, false, QByteArray("a.exe", 6)},
      {"playing", false, true, QByteArray("a.exe", 6)},
      {"empty name", false, false, QByteArray("", 1)},
      {"no bytes at all", false, false, QByteArray()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    panel.transport.Recording = c.recording;
    panel.transport.Playing = c.playing;
    // Cleared every round so that a name left over from an earlier row cannot make the emptiness
    // check pass.
    panel.shell.CommandLineFile.clear();
    EXPECT_EQ(panel.WMCopyData(Record(0, c.bytes)), 0);
    EXPECT_TRUE(panel.shell.CommandLineFile.isEmpty());
  }
  // No row may beep: the beep goes with an accepted name only.
  EXPECT_EQ(user.beeps(), 0);
}

TEST_F(HandOver, MailRepliesAreNeverFileNames) {
  QTemporaryDir dir;
  const QString attachment = dir.filePath(QStringLiteral("_m_1.exe"));
  // Both mail reply codes run the same steps; only kMapiSendDone is expected to remove the
  // attachment file.
  for (uint32_t code : {mailprotocols::kMapiSendDone, mailprotocols::kMapiDocumentDone}) {
    SCOPED_TRACE(code);
    // An empty attachment file is made anew each round, since a send-done reply deletes it.
    QFile file(attachment);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    panel.mail.ClientAttachment = attachment;
    panel.mail.ClientAttachmentMade = true;
    // The panel is disabled before the reply and must be enabled again afterwards, whatever the
    // code.
    panel.setEnabled(false);
    user.clearRecords();

    panel.WMCopyData(Record(code, QByteArray("x.exe", 6)));  // non-empty: a failure report
    EXPECT_TRUE(panel.shell.CommandLineFile.isEmpty());
    EXPECT_TRUE(panel.isEnabled());
    // The attachment exists afterwards only for the document-done reply.
    EXPECT_EQ(QFile::exists(attachment), code == mailprotocols::kMapiSendDone);
    // A non-empty payload is a failure report: exactly one warning box with the fixed text and
    // caption.
    ASSERT_EQ(user.boxes().size(), 1u);
    EXPECT_EQ(user.boxes()[0].text, QStringLiteral("MAPI Failed"));
    EXPECT_EQ(user.boxes()[0].caption, QStringLiteral("Corvana Video Panel"));
    EXPECT_EQ(user.boxes()[0].icon(), platform::MB_ICONWARNING);
  }
  user.clearRecords();
  panel.WMCopyData(Record(mailprotocols::kMapiSendDone, QByteArray()));  // success: no box
  EXPECT_TRUE(user.boxes().empty());
}

TEST_F(HandOver, OnlyThePanelsOwnCloseButtonClosesIt) {
  panel.show();
  // Neither the system-menu close message nor a plain close() may hide the panel; only the close
  // button's handler does, as the last two checks show.
  platform::Message sysClose{platform::WM_SYSCOMMAND, platform::SC_CLOSE, 0, 0};
  panel.messageWindow().dispatch(sysClose);
  EXPECT_FALSE(panel.close());  // window manager close / Alt+F4
  EXPECT_TRUE(panel.isVisible());
  panel.TransparentButton_CloseClick(&panel);
  EXPECT_FALSE(panel.isVisible());
}

}  // namespace

namespace {

class FirstStart : public testing::Test {
 protected:
  // Each test gets its own runtime folder, "run" inside a fresh temporary folder.
  void SetUp() override {
    user.install();
    ASSERT_TRUE(folder.isValid());
    platform::SetRuntimeFolder(folder.filePath(QStringLiteral("run")));
  }
  // The runtime folder setting is undone so that it does not outlive this test's temporary folder.
  void TearDown() override { platform::SetRuntimeFolder({}); }
  // The program folder with a trailing slash, the form shell.ProgramFolder is compared against.
  QString programFolder() const { return folder.path() + u'/'; }

  platform::ScriptedInteraction user;
  QTemporaryDir folder;
};

// The splash is on and the folder has no Bmp/Splash_Dravik.bmp, so the start must end with one
// error box naming that file and no panel.
TEST_F(FirstStart, MissingSplashPictureIsReportedAndTheStartEnds) {
  const auto panel =
      app::StartFirstInstance(app::ParseStartArguments({"Skyvane"}), programFolder());
  EXPECT_EQ(panel, nullptr);
  ASSERT_EQ(user.boxes().size(), 1u);
  EXPECT_TRUE(user.boxes()[0].text.contains(QStringLiteral("Splash_Dravik.bmp")));
  EXPECT_EQ(user.boxes()[0].icon(), platform::MB_ICONERROR);
}

// /n skips the splash, so the start goes on without any skin, and /V names the file opened first.
TEST_F(FirstStart, WithoutSplashTheCommandLineFileIsOpened) {
  const auto panel = app::StartFirstInstance(
      app::ParseStartArguments({"Skyvane", "/n", "/V", "m.exe"}), programFolder());
  ASSERT_NE(panel, nullptr);
  // The open really ran on the command-line file, which does not exist; and the folder has no
  // skins, which the first show says.
  ASSERT_EQ(user.boxes().size(), 2u);
  EXPECT_EQ(user.boxes()[0].text, QStringLiteral("Cannot open the selected file."));
  EXPECT_TRUE(user.boxes()[1].text.contains(QStringLiteral("skin files are missing")));
  EXPECT_EQ(panel->shell.CommandLineFile, QStringLiteral("m.exe"));
  EXPECT_EQ(panel->Label_FileName->text(), QStringLiteral("m.exe"));  // shown by the first show
  EXPECT_EQ(panel->shell.ProgramFolder, programFolder());
  // The started panel can be found by its window class name.
  EXPECT_TRUE(platform::FindWindow(QStringLiteral("TSKYVANE"), {}));
  // The dialogs kept for the run stand before the controller, owned by the panel and hidden.
  ASSERT_NE(panel->AviDlg, nullptr);
  ASSERT_NE(panel->SetupMailForm, nullptr);
  EXPECT_EQ(panel->SetupMailForm->parent(), panel.get());
  EXPECT_FALSE(panel->SetupMailForm->isVisible());
  EXPECT_TRUE(panel->SetupMailForm->UseOvMail->isChecked());
  const QObjectList forms = panel->children();
  // The creation order is read from the panel's child list: AviDlg first, then SetupMailForm, then
  // the controller.
  EXPECT_LT(forms.indexOf(panel->AviDlg), forms.indexOf(panel->SetupMailForm));
  EXPECT_LT(forms.indexOf(panel->SetupMailForm), forms.indexOf(panel->Controler.data()));
}

// Only the splash picture is copied from the shipped set, into Bmp under the program folder.
TEST_F(FirstStart, SplashFromTheProgramFolder) {
  ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("Bmp")));
  ASSERT_TRUE(QFile::copy(QStringLiteral(CORVANA_PANEL_DIR "/Bmp/Splash_Dravik.bmp"),
                          folder.filePath(QStringLiteral("Bmp/Splash_Dravik.bmp"))));
  const auto panel =
      app::StartFirstInstance(app::ParseStartArguments({"Skyvane"}), programFolder());
  ASSERT_NE(panel, nullptr);
  // Only the start picture is there: the rest of the skin is missing, and said once.
  ASSERT_EQ(user.boxes().size(), 1u);
  EXPECT_TRUE(user.boxes()[0].text.contains(QStringLiteral("skin files are missing")));
  EXPECT_TRUE(panel->isVisible());
}

}  // namespace
