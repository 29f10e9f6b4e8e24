// The real user interaction, driven the way a user would: a single-shot handler finds the modal
// box or dialog as soon as it is shown and presses a button or chooses a file.
#include "platform/UserInteraction.h"

#include "platform/OpenQuestions.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "platform/ScriptedInteraction.h"

namespace platform {
namespace {

// Runs `act` on the modal widget once the event loop of the modal run has started.
void whenModalShows(std::function<void(QWidget*)> act) {
  // A zero-delay timer fires only once control is back in an event loop, here the nested loop the
  // modal call runs, so the widget is already shown and active. A failing ASSERT returns only from
  // this lambda, so act is skipped but the modal call still blocks.
  QTimer::singleShot(0, qApp, [act] {
    QWidget* modal = QApplication::activeModalWidget();
    ASSERT_NE(modal, nullptr);
    act(modal);
  });
}

// Each case pairs MB_ flags with the button to press and the Qt icon the flags should map to. The
// answer is the ID constant of the pressed button; MB_YESNOCANCEL with no icon flag must show
// NoIcon.
TEST(QtInteractionTest, MessageBoxShowsTextCaptionIconAndButtonsAndGivesTheButtonId) {
  struct Case {
    unsigned flags;
    QMessageBox::StandardButton press;
    QMessageBox::Icon icon;
    int expected;
  };
  const Case cases[] = {
      {MB_OK | MB_ICONWARNING, QMessageBox::Ok, QMessageBox::Warning, IDOK},
      {MB_OKCANCEL | MB_ICONERROR, QMessageBox::Cancel, QMessageBox::Critical, IDCANCEL},
      {MB_YESNOCANCEL | MB_ICONQUESTION, QMessageBox::Yes, QMessageBox::Question, IDYES},
      {MB_YESNOCANCEL, QMessageBox::No, QMessageBox::NoIcon, IDNO},
      {MB_YESNO | MB_ICONINFORMATION, QMessageBox::No, QMessageBox::Information, IDNO},
  };
  for (const Case& c : cases) {
    QString text, caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // The handler is scheduled before messageBox is called because messageBox blocks until the box
    // closes. It copies what the box shows into locals and then presses the button.
    whenModalShows([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr);
      text = box->text();
      caption = box->windowTitle();
      icon = box->icon();
      // ASSERT first: clicking through a null button would crash, and a missing button means the
      // flags did not produce it.
      ASSERT_NE(box->button(c.press), nullptr);
      box->button(c.press)->click();
    });
    EXPECT_EQ(
        userInteraction().messageBox(nullptr, "Recording failed.", "Corvana Video Panel", c.flags),
        c.expected);
    EXPECT_EQ(text, "Recording failed.");
    EXPECT_EQ(caption, "Corvana Video Panel");
    EXPECT_EQ(icon, c.icon);
  }
}

TEST(QtInteractionTest, FileDialogsUseTheFilterAndGiveTheChoiceOrNothing) {
  QTemporaryDir dir;
  QFile existing(dir.filePath("clip.avi"));
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.close();

  FileDialogRequest request;
  request.title = "Open a file";
  // Entries are pipe-separated description and pattern pairs, with several patterns joined by ";".
  // The dialog must show them as Qt name filters, with space-separated patterns in brackets.
  // filterIndex counts from 1, so 2 selects the AVI entry.
  request.filter = "Video Mail (*.exe)|*.exe|AVI files|*.avi;*.AVI";
  request.filterIndex = 2;
  request.initialDir = dir.path();

  QStringList filters;
  QString selectedFilter;
  whenModalShows([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    filters = dialog->nameFilters();
    selectedFilter = dialog->selectedNameFilter();
    dialog->selectFile(dir.filePath("clip.avi"));
    static_cast<QDialog*>(dialog)->accept();  // as the dialog's own button does
  });
  const auto chosen = userInteraction().openFile(nullptr, request);
  EXPECT_EQ(filters, (QStringList{"Video Mail (*.exe)", "AVI files (*.avi *.AVI)"}));
  EXPECT_EQ(selectedFilter, "AVI files (*.avi *.AVI)");
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(chosen->fileName, dir.filePath("clip.avi"));
  // The index handed back is 1-based like the request's and names the filter that was selected.
  EXPECT_EQ(chosen->filterIndex, 2);

  // Cancelling gives an empty optional rather than an empty file name.
  whenModalShows([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
  EXPECT_FALSE(userInteraction().saveFile(nullptr, request).has_value());

  // With the first filter and a default extension of "exe", the typed "new message" gets ".exe"
  // appended, and the space in the name is kept.
  request.filterIndex = 1;
  request.defaultExt = "exe";
  whenModalShows([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    dialog->selectFile(dir.filePath("new message"));
    static_cast<QDialog*>(dialog)->accept();  // as the dialog's own button does
  });
  const auto saved = userInteraction().saveFile(nullptr, request);
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->fileName, dir.filePath("new message.exe"));
  EXPECT_EQ(saved->filterIndex, 1);
}

// The panel's own filters as its dialogs show them: each entry's patterns once, and nothing for
// the "||" that ends some of them.
TEST(QtInteractionTest, FileDialogsShowEachFiltersPatternsOnce) {
  // A description that already holds its patterns is shown once, with its spacing tidied: "( *.exe
  // )" becomes "(*.exe)", and a double space becomes one. A description without patterns gets them
  // appended in brackets. "(old)" holds no pattern, so it stays and "(*.vm)" is added.
  struct Case {
    const char* name;
    QString filter;
    QStringList shown;
  } cases[] = {
      {"open",
       "Self-Executable Files ( *.exe )|*.exe|Audio Wave Files  ( *.wav)|*.wav|Avi Files "
       "(*.avi)|*.avi",
       {"Self-Executable Files (*.exe)", "Audio Wave Files (*.wav)", "Avi Files (*.avi)"}},
      {"snapshot",
       "Bitmap Files (*.bmp)|*.bmp|JPEG Files (*.jpg)|*.jpg||",
       {"Bitmap Files (*.bmp)", "JPEG Files (*.jpg)"}},
      {"AVI save",
       "Avi Files (*.avi)|*.avi|Self-ExecutableFiles (*.exe)|*.exe||",
       {"Avi Files (*.avi)", "Self-ExecutableFiles (*.exe)"}},
      {"no patterns in the description", "Sound|*.wav;*.gsm", {"Sound (*.wav *.gsm)"}},
      {"brackets that are no patterns", "Messages (old)|*.vm", {"Messages (old) (*.vm)"}},
  };
  QTemporaryDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileDialogRequest request;
    request.filter = c.filter;
    request.initialDir = dir.path();
    QStringList filters, inTheList;
    whenModalShows([&](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      ASSERT_NE(dialog, nullptr);
      filters = dialog->nameFilters();
      // The list is looked up inside the dialog by its object name, so the text the user actually
      // sees is checked as well as nameFilters().
      auto* list = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
      ASSERT_NE(list, nullptr);
      for (int i = 0; i < list->count(); ++i) inTheList << list->itemText(i);
      // Only what the dialog showed matters here, so it is cancelled; hence the empty result
      // checked below.
      static_cast<QDialog*>(dialog)->reject();
    });
    EXPECT_FALSE(userInteraction().saveFile(nullptr, request).has_value());
    EXPECT_EQ(filters, c.shown);
    EXPECT_EQ(inTheList, c.shown);
  }
}

// A name typed without an extension gets the chosen filter's, from the real dialog and from the
// scripted one alike; a typed extension stays.
TEST(QtInteractionTest, ATypedNameGetsTheExtensionOfTheChosenFilterAsInTheScriptedDialog) {
  struct Case {
    const char* name;
    QString filter;
    QString defaultExt;
    int chosenFilter;
    QString typed;
    QString expected;
  } cases[] = {
      {"JPEG chosen", "Bitmap Files (*.bmp)|*.bmp|JPEG Files (*.jpg)|*.jpg||", "bmp", 2, "photo",
       "photo.jpg"},
      {"bitmap chosen", "Bitmap Files (*.bmp)|*.bmp|JPEG Files (*.jpg)|*.jpg||", "bmp", 1, "photo",
       "photo.bmp"},
      {"typed extension", "Bitmap Files (*.bmp)|*.bmp|JPEG Files (*.jpg)|*.jpg||", "bmp", 2,
       "photo.png", "photo.png"},
      {"an entry of two patterns", "Sound|*.wav;*.gsm|Message|*.exe", "wav", 1, "take", "take.wav"},
      {"no default extension", "Bitmap Files (*.bmp)|*.bmp|JPEG Files (*.jpg)|*.jpg||", "", 2,
       "photo", "photo"},
  };
  QTemporaryDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileDialogRequest request;
    request.filter = c.filter;
    request.defaultExt = c.defaultExt;
    request.initialDir = dir.path();
    whenModalShows([&](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      ASSERT_NE(dialog, nullptr);
      // As a user does it: the filter chosen in its list, the name typed, Return.
      auto* list = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(list, nullptr);
      ASSERT_NE(name, nullptr);
      // Starting from the first entry, chosenFilter - 1 Down presses reach the 1-based filter; for
      // example, 2 gives one press and index 1. The ASSERT confirms the list landed there.
      for (int i = 1; i < c.chosenFilter; ++i) QTest::keyClick(list, Qt::Key_Down);
      ASSERT_EQ(list->currentIndex(), c.chosenFilter - 1);
      name->setFocus();
      QTest::keyClicks(name, c.typed);
      // Return in the name field accepts the name, as pressing the dialog's save button would.
      QTest::keyClick(name, Qt::Key_Return);
      // If Return left the dialog open, it is cancelled so the modal call returns. The ASSERT
      // below then reports the empty result instead of the test hanging.
      if (dialog->isVisible()) static_cast<QDialog*>(dialog)->reject();
    });
    const auto real = userInteraction().saveFile(nullptr, request);
    ASSERT_TRUE(real.has_value());
    EXPECT_EQ(real->fileName, dir.filePath(c.expected));
    EXPECT_EQ(real->filterIndex, c.chosenFilter);

    // After install(), userInteraction() answers from the script, so the same request is put to
    // the scripted dialog for comparison.
    ScriptedInteraction scripted;
    scripted.install();
    // The script gets the name exactly as typed, without an extension, so the scripted dialog must
    // add the chosen filter's extension itself to match the real one.
    scripted.chooseFile(dir.filePath(c.typed), c.chosenFilter);
    const auto answered = userInteraction().saveFile(nullptr, request);
    ASSERT_TRUE(answered.has_value());
    EXPECT_EQ(answered->fileName, real->fileName);
    EXPECT_EQ(answered->files, QStringList{real->fileName});
    EXPECT_EQ(answered->filterIndex, real->filterIndex);
  }
}

// The same QDialog is run twice, so runModal must return the result of each run and not one left
// over from before.
TEST(QtInteractionTest, RunModalGivesTheDialogsResult) {
  QDialog dialog;
  whenModalShows([](QWidget* modal) { static_cast<QDialog*>(modal)->accept(); });
  EXPECT_EQ(userInteraction().runModal(dialog), QDialog::Accepted);
  whenModalShows([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
  EXPECT_EQ(userInteraction().runModal(dialog), QDialog::Rejected);
}

// OpenQuestions counts the questions waiting for the user. Each kind must raise it to exactly 1
// while shown and bring it back to 0 once it has closed.
TEST(QtInteractionTest, EveryKindOfQuestionCountsAsOpenWhileItWaits) {
  QTemporaryDir dir;
  const struct {
    const char* name;
    std::function<void()> ask;
  } questions[] = {
      {"box",
       [] { userInteraction().messageBox(nullptr, "Saved.", "Corvana Video Panel", MB_OK); }},
      {"open dialog",
       [&] {
         FileDialogRequest request;
         request.initialDir = dir.path();
         userInteraction().openFile(nullptr, request);
       }},
      {"save dialog",
       [&] {
         FileDialogRequest request;
         request.initialDir = dir.path();
         userInteraction().saveFile(nullptr, request);
       }},
      {"modal dialog",
       [] {
         QDialog dialog;
         userInteraction().runModal(dialog);
       }},
  };
  for (const auto& q : questions) {
    SCOPED_TRACE(q.name);
    // -1 means "the handler never ran", which then fails the check against 1 instead of passing
    // silently.
    int openWhileShown = -1;
    whenModalShows([&](QWidget* modal) {
      openWhileShown = OpenQuestions();
      // Every kind shown here, the message box included, is a QDialog, so the same cast and reject
      // close all of them.
      static_cast<QDialog*>(modal)->reject();
    });
    q.ask();
    EXPECT_EQ(openWhileShown, 1);
    EXPECT_EQ(OpenQuestions(), 0);
  }
}

}  // namespace
}  // namespace platform
