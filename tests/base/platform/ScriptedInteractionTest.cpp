// The scripted user: queued answers, recorded boxes and dialogs, and the "cancel" answer for a
// question nobody expected.
#include "platform/ScriptedInteraction.h"

#include "platform/OpenQuestions.h"

#include <QDialog>
#include <QShowEvent>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace platform {
namespace {

TEST(ScriptedInteractionTest, BoxesTakeQueuedAnswersInOrderAndAreRecorded) {
  ScriptedInteraction user;
  QWidget owner;
  // Three answers are queued for six boxes, because MB_OK boxes get IDOK without taking a queued
  // answer.
  user.answerBox(IDYES);
  user.answerBox(IDNO);
  user.answerBox(IDOK);

  struct Case {
    QString text;
    unsigned flags;
    int expected;
    bool unexpected;
  };
  // Traced in order: "save?" takes IDYES, "plain info" gets IDOK from nowhere, "again?" takes
  // IDNO, "go on?" takes IDOK, "one more?" finds the queue empty and gets IDCANCEL marked
  // unexpected, and "error" is MB_OK again.
  const Case cases[] = {
      {"save?", MB_YESNOCANCEL | MB_ICONWARNING, IDYES, false},
      {"plain info", MB_OK | MB_ICONINFORMATION, IDOK, false},  // no question: queue untouched
      {"again?", MB_YESNO | MB_ICONQUESTION, IDNO, false},
      {"go on?", MB_OKCANCEL, IDOK, false},
      {"one more?", MB_YESNO, IDCANCEL, true},  // queue empty
      {"error", MB_OK | MB_ICONERROR, IDOK, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(user.messageBox(&owner, c.text, "Corvana Video Panel", c.flags), c.expected)
        << c.text.toStdString();
  }

  // Every box is recorded, whether it asked a question or not, so there are six records in call
  // order.
  ASSERT_EQ(user.boxes().size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& box = user.boxes()[i];
    EXPECT_EQ(box.text, cases[i].text);
    EXPECT_EQ(box.caption, "Corvana Video Panel");
    EXPECT_EQ(box.owner, &owner);
    EXPECT_EQ(box.flags, cases[i].flags);
    EXPECT_EQ(box.answer, cases[i].expected);
    EXPECT_EQ(box.unexpected, cases[i].unexpected);
  }
  // icon() and buttons() split the stored flags back into their parts, e.g. MB_YESNOCANCEL |
  // MB_ICONWARNING gives back each half.
  EXPECT_EQ(user.boxes()[0].icon(), MB_ICONWARNING);
  EXPECT_EQ(user.boxes()[0].buttons(), MB_YESNOCANCEL);
  EXPECT_EQ(user.boxes()[5].icon(), MB_ICONERROR);
  // Only the box that found the queue empty counts as unexpected, and all three queued answers
  // were taken.
  EXPECT_EQ(user.unexpectedCount(), 1);
  EXPECT_TRUE(user.allAnswersUsed());
}

TEST(ScriptedInteractionTest, FileDialogsTakeChoicesOrCancelAndRecordTheRequest) {
  ScriptedInteraction user;
  // Save and open dialogs draw from one queue: the save takes the first choice, and the opens take
  // the cancel and then the two files.
  user.chooseFile("/tmp/a.exe", 2);
  user.cancelFileDialog();
  user.chooseFiles({"/tmp/x.wav", "/tmp/y.wav"});

  FileDialogRequest request;
  request.title = "Open";
  request.filter = "Video Mail (*.exe)|*.exe|AVI (*.avi)|*.avi";
  request.defaultExt = "exe";

  auto first = user.saveFile(nullptr, request);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->fileName, "/tmp/a.exe");
  // A single chosen file is also the whole files list.
  EXPECT_EQ(first->files, QStringList{"/tmp/a.exe"});
  EXPECT_EQ(first->filterIndex, 2);

  // A scripted cancel gives no result, but it is not unexpected, unlike the empty queue at the
  // end.
  EXPECT_FALSE(user.openFile(nullptr, request).has_value());

  auto third = user.openFile(nullptr, request);
  ASSERT_TRUE(third.has_value());
  // With several files, fileName is the first one and filterIndex is 1 when no index was given.
  EXPECT_EQ(third->fileName, "/tmp/x.wav");
  EXPECT_EQ(third->files.size(), 2);
  EXPECT_EQ(third->filterIndex, 1);

  EXPECT_FALSE(user.openFile(nullptr, request).has_value()) << "nothing queued: cancelled";

  // All four requests are recorded, including the unexpected one, each with the full request it
  // was given.
  ASSERT_EQ(user.fileDialogs().size(), 4u);
  const bool saves[] = {true, false, false, false};
  const bool unexpected[] = {false, false, false, true};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(user.fileDialogs()[i].save, saves[i]) << i;
    EXPECT_EQ(user.fileDialogs()[i].unexpected, unexpected[i]) << i;
    EXPECT_EQ(user.fileDialogs()[i].request.filter, request.filter);
    EXPECT_EQ(user.fileDialogs()[i].request.defaultExt, "exe");
  }
  EXPECT_EQ(user.unexpectedCount(), 1);
}

// A dialog that sets its caption when shown, as the program's dialogs do.
class CaptionOnShowDialog : public QDialog {
 public:
  // Counts showEvent calls, so the test can see that runModal really showed the dialog each time.
  int shows = 0;

 protected:
  // The title appears only once the dialog is shown, so the recorded title proves runModal takes
  // its record after showing the dialog.
  void showEvent(QShowEvent* event) override {
    ++shows;
    setWindowTitle("Select a video device to use for recording");
    QDialog::showEvent(event);
  }
};

TEST(ScriptedInteractionTest, ModalDialogsAreShownActedOnAndEnded) {
  ScriptedInteraction user;
  CaptionOnShowDialog dialog;
  dialog.setObjectName("Form_SelectDevice");
  bool sawVisible = false;
  // This action runs while the dialog is open, so it sees the dialog visible.
  user.answerModal(QDialog::Accepted, [&](QDialog& d) { sawVisible = d.isVisible(); });
  // The action's own reject decides the result, which is Rejected even though Accepted was queued.
  user.answerModal(QDialog::Accepted, [](QDialog& d) { d.reject(); });  // the user pressed Cancel

  EXPECT_EQ(user.runModal(dialog), QDialog::Accepted);
  EXPECT_TRUE(sawVisible);
  // After runModal the dialog is hidden again and its result is the queued answer.
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);

  EXPECT_EQ(user.runModal(dialog), QDialog::Rejected);
  // The unexpected call still shows the dialog, which is why shows reaches 3.
  EXPECT_EQ(user.runModal(dialog), QDialog::Rejected) << "nothing queued: rejected";
  EXPECT_EQ(dialog.shows, 3);

  ASSERT_EQ(user.modals().size(), 3u);
  EXPECT_EQ(user.modals()[0].title, "Select a video device to use for recording");
  EXPECT_EQ(user.modals()[0].objectName, "Form_SelectDevice");
  EXPECT_EQ(user.modals()[0].className, "QDialog");  // no Q_OBJECT of its own
  EXPECT_FALSE(user.modals()[1].unexpected);
  EXPECT_TRUE(user.modals()[2].unexpected);
  EXPECT_EQ(user.unexpectedCount(), 1);
}

TEST(ScriptedInteractionTest, InstallsItselfCountsBeepsAndUninstallsWhenDestroyed) {
  // Keeping the interaction that was installed before lets the end of the test check that
  // destruction restores exactly it.
  UserInteraction* before = &userInteraction();
  {
    ScriptedInteraction user;
    user.install();
    EXPECT_EQ(&userInteraction(), &user);
    userInteraction().beep();
    userInteraction().beep();
    EXPECT_EQ(user.beeps(), 2);
    user.answerBox(IDNO);
    // Once installed, the global userInteraction() answers from this object's queue.
    EXPECT_EQ(userInteraction().messageBox(nullptr, "q", "c", MB_YESNO), IDNO);
    user.answerBox(IDYES);
    EXPECT_FALSE(user.allAnswersUsed());
    // The leftover IDYES keeps allAnswersUsed false; clearRecords wipes the recorded boxes and the
    // beep count.
    user.clearRecords();
    EXPECT_TRUE(user.boxes().empty());
    EXPECT_EQ(user.beeps(), 0);
  }
  // The destructor puts back whatever was installed before.
  EXPECT_EQ(&userInteraction(), before);
}

TEST(ScriptedInteractionTest, AnActionGivenForTheNextQuestionRunsOnceWhileItIsOpen) {
  ScriptedInteraction user;
  QDialog dialog;
  const struct {
    const char* name;
    std::function<void()> ask;
  } questions[] = {
      {"box", [&] { user.messageBox(nullptr, "Saved.", "Corvana Video Panel", MB_OK); }},
      {"open dialog", [&] { user.openFile(nullptr, FileDialogRequest{}); }},
      {"save dialog", [&] { user.saveFile(nullptr, FileDialogRequest{}); }},
      {"modal dialog", [&] { user.runModal(dialog); }},
  };
  // For each kind of question, the action runs once, while that question is open.
  for (const auto& q : questions) {
    SCOPED_TRACE(q.name);
    int runs = 0;
    int openMeanwhile = -1;
    bool dialogShown = false;
    user.whileAsking([&] {
      ++runs;
      // OpenQuestions() counts the questions being asked at this moment: 1 inside the action and 0
      // after.
      openMeanwhile = OpenQuestions();
      dialogShown = dialog.isVisible();
    });
    q.ask();
    q.ask();  // the action was for one question only
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(openMeanwhile, 1);
    // Only the modal dialog is actually shown; boxes and file dialogs are answered without a
    // widget.
    EXPECT_EQ(dialogShown, q.name == std::string("modal dialog"));
    EXPECT_EQ(OpenQuestions(), 0);
  }
}

}  // namespace
}  // namespace platform
