// The Talwen button on the real panel with a stand-in Talwen.exe that records its start: without
// the program it says so and changes nothing; with it, live video goes off, the panel closes
// (asking to save an unsaved recording first) and the program starts; a cancelled close or a
// program that cannot start leaves the panel and its live video as they were.
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

#include "support/FileConditions.h"
#include "support/PanelFixture.h"
#include "app/vmailmain.h"
#include "platform/ScriptedInteraction.h"
#include "platform/StringTable.h"

namespace {

using platform::LoadStr;

class PanelTalwen : public testsupport::PanelFixture {
 protected:
  void SetUp() override {
    PanelFixture::SetUp();
    MakeFolders({"prog"});
  }

  enum class Program { None, Runs, CannotRun };

  // The stand-in records its start (and the folder it started in) beside the program folder.
  void Install(Program program) {
    if (program == Program::None) return;
    const QString path = programFolder() + QStringLiteral("talwen.EXE");  // any letter case
    ASSERT_TRUE(paneltest::WriteAll(
        path,
        QStringLiteral("#!/bin/sh\npwd > '%1'.$$ && mv '%1'.$$ '%1'\n").arg(Runs()).toUtf8()));
    QFile::setPermissions(path, program == Program::Runs
                                    ? QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                    : QFileDevice::ReadOwner);
  }
  QString Runs() const { return root.filePath("talwen.runs"); }

  // Waits (bounded, in real time: another process writes it) for the stand-in's record.
  QString Started(bool expected) {
    for (int i = 0; i < (expected ? 200 : 10) && !QFile::exists(Runs()); ++i) QThread::msleep(50);
    return QString::fromUtf8(paneltest::ReadAll(Runs())).trimmed();
  }
};

TEST_F(PanelTalwen, ClosesThePanelAndStartsTheProgram) {
  struct Case {
    const char* name;
    Program program;
    bool videoOn;
    bool unsaved;  // a recording not saved: the close asks
    int answer;    // to the close's question
    bool closed;
    bool started;
    bool noTalwenBox;
  };
  const Case cases[] = {
      {"no program", Program::None, true, false, 0, false, false, true},
      {"video on", Program::Runs, true, false, 0, true, true, false},
      {"video off", Program::Runs, false, false, 0, true, true, false},
      {"unsaved, No", Program::Runs, true, true, platform::IDNO, true, true, false},
      {"unsaved, Cancel", Program::Runs, true, true, platform::IDCANCEL, false, false, false},
      {"cannot start", Program::CannotRun, true, false, 0, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(programFolder() + QStringLiteral("talwen.EXE"));
    QFile::remove(Runs());
    Install(c.program);
    app::TSKYVANE& p = CreateInSizeClass(0, true);
    if (p.transport.VideoOn != c.videoOn) p.TransparentButton_VideoClick(&p);
    ASSERT_EQ(p.transport.VideoOn, c.videoOn);
    p.transport.OpenedFromFile = false;
    p.transport.RecordingSaved = !c.unsaved;
    user.clearRecords();
    if (c.answer) user.answerBox(c.answer);

    p.TransparentButton_CardMakerClick(&p);

    QStringList boxes;
    for (const auto& box : user.boxes()) boxes << box.text;
    const int expectedBoxes = (c.unsaved ? 1 : 0) + (c.noTalwenBox ? 1 : 0);
    ASSERT_EQ(boxes.size(), expectedBoxes) << boxes.join(u'|').toStdString();
    if (c.unsaved) {
      EXPECT_EQ(boxes[0], LoadStr(65));
    }
    if (c.noTalwenBox) {
      const auto& box = user.boxes().back();
      EXPECT_EQ(box.text, "Cannot find the Talwen executable file (Talwen.exe).");
      EXPECT_EQ(box.caption, "Corvana Video Panel");
      EXPECT_EQ(box.icon(), 0u);
    }
    EXPECT_EQ(p.shell.CloseAccepted, c.closed);
    EXPECT_EQ(p.isVisible(), !c.closed);
    // Live video is back where it was unless the panel closed for the program.
    EXPECT_EQ(p.transport.VideoOn, c.videoOn && (!c.closed || !c.started))
        << "video " << p.transport.VideoOn;
    const QString started = Started(c.started);
    EXPECT_EQ(!started.isEmpty(), c.started) << started.toStdString();
    if (c.started) {
      EXPECT_EQ(started + u'/', programFolder());
    }
    EXPECT_TRUE(user.allAnswersUsed());
  }
}

}  // namespace
