// The real user interaction, driven the way a user would: a single-shot handler finds the modal
// box or dialog as soon as it is shown and presses a button or chooses a file.
#include "platform/UserInteraction.h"

#include "platform/OpenQuestions.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace platform {
namespace {

// Runs `act` on the modal widget once the event loop of the modal run has started.
void whenModalShows(std::function<void(QWidget*)> act) {
  QTimer::singleShot(0, qApp, [act] {
    QWidget* modal = QApplication::activeModalWidget();
    ASSERT_NE(modal, nullptr);
    act(modal);
  });
}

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
    whenModalShows([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr);
      text = box->text();
      caption = box->windowTitle();
      icon = box->icon();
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
  EXPECT_EQ(filters, (QStringList{"Video Mail (*.exe) (*.exe)", "AVI files (*.avi *.AVI)"}));
  EXPECT_EQ(selectedFilter, "AVI files (*.avi *.AVI)");
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(chosen->fileName, dir.filePath("clip.avi"));
  EXPECT_EQ(chosen->filterIndex, 2);

  whenModalShows([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
  EXPECT_FALSE(userInteraction().saveFile(nullptr, request).has_value());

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

TEST(QtInteractionTest, RunModalGivesTheDialogsResult) {
  QDialog dialog;
  whenModalShows([](QWidget* modal) { static_cast<QDialog*>(modal)->accept(); });
  EXPECT_EQ(userInteraction().runModal(dialog), QDialog::Accepted);
  whenModalShows([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
  EXPECT_EQ(userInteraction().runModal(dialog), QDialog::Rejected);
}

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
    int openWhileShown = -1;
    whenModalShows([&](QWidget* modal) {
      openWhileShown = OpenQuestions();
      static_cast<QDialog*>(modal)->reject();
    });
    q.ask();
    EXPECT_EQ(openWhileShown, 1);
    EXPECT_EQ(OpenQuestions(), 0);
  }
}

}  // namespace
}  // namespace platform
