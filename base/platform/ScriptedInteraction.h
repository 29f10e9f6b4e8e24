// The user stand-in for tests: answers message boxes, file dialogs and modal dialogs from a
// queue given in advance and records every question with how it was answered. A question that
// finds the queue empty is answered "cancel" and recorded as unexpected, so a test fails
// visibly instead of waiting for a user.
#pragma once

#include <QString>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "platform/UserInteraction.h"

namespace platform {

class ScriptedInteraction : public UserInteraction {
 public:
  // One message box as the program showed it.
  struct Box {
    QWidget* owner = nullptr;
    QString text;
    QString caption;
    unsigned flags = 0;
    int answer = 0;                                     // the button id returned
    bool unexpected = false;                            // a question that found no queued answer
    unsigned icon() const { return flags & 0xF0u; }     // MB_ICON*
    unsigned buttons() const { return flags & 0x0Fu; }  // MB_OK, MB_OKCANCEL, ...
  };

  // One open or save dialog with the request the program made and what it got back.
  struct FileDialog {
    bool save = false;
    QWidget* owner = nullptr;
    FileDialogRequest request;
    std::optional<FileDialogResult> answer;  // empty: cancelled
    bool unexpected = false;
  };

  // One modal dialog run.
  struct Modal {
    QString className;  // the dialog's class name (from its meta object)
    QString objectName;
    QString title;  // the window title while shown
    int result = 0;
    bool unexpected = false;
  };

  // What an unexpected question gets.
  static constexpr int kUnexpectedBoxAnswer = IDCANCEL;
  static constexpr int kUnexpectedModalResult = 0;  // QDialog::Rejected

  ScriptedInteraction() = default;
  ~ScriptedInteraction() override;  // uninstalls itself when it is the installed interaction
  ScriptedInteraction(const ScriptedInteraction&) = delete;
  ScriptedInteraction& operator=(const ScriptedInteraction&) = delete;

  // Makes this the program's interaction until it is destroyed or another one is installed.
  void install();

  // Queues the button pressed on the next box that asks a question (anything but a box with
  // only an OK button; those are recorded and answered IDOK without taking from the queue).
  void answerBox(int buttonId);

  // Queues the outcome of the next file dialog (open or save, in the order they come). An open
  // dialog's answer is a file picked from its list and comes back as it is; a save dialog's is a
  // typed name, which comes back as the real dialog gives it: a name without a dot gets the
  // request's default suffix (DialogDefaultSuffix: the chosen filter's extension).
  void chooseFile(const QString& fileName, int filterIndex = 1);
  void chooseFiles(const QStringList& files, int filterIndex = 1);
  void cancelFileDialog();

  // Queues the result of the next modal dialog. The dialog is shown, `before` runs on it (to
  // tick a box or press a button the way a user would), then it ends with `result` unless
  // `before` closed it already, in which case its own result counts.
  void answerModal(int result, std::function<void(QDialog&)> before = {});

  // Runs `action` while the next question (box, file dialog or modal dialog) is open, as
  // another program may act while a real dialog waits for the user.
  void whileAsking(std::function<void()> action) { whileAsking_ = std::move(action); }

  const std::vector<Box>& boxes() const { return boxes_; }
  const std::vector<FileDialog>& fileDialogs() const { return fileDialogs_; }
  const std::vector<Modal>& modals() const { return modals_; }
  int beeps() const { return beeps_; }

  // Questions that found no queued answer, and queued answers that no question took.
  int unexpectedCount() const;
  bool allAnswersUsed() const {
    return boxAnswers_.empty() && fileAnswers_.empty() && modalAnswers_.empty();
  }

  // Forgets the records (not the queued answers).
  void clearRecords();

  int messageBox(QWidget* owner, const QString& text, const QString& caption,
                 unsigned flags) override;
  std::optional<FileDialogResult> openFile(QWidget* owner,
                                           const FileDialogRequest& request) override;
  std::optional<FileDialogResult> saveFile(QWidget* owner,
                                           const FileDialogRequest& request) override;
  int runModal(QDialog& dialog) override;
  void beep() override { ++beeps_; }

 private:
  struct ModalAnswer {
    int result;
    std::function<void(QDialog&)> before;
  };
  // What the real save dialog does to a typed name without a dot.
  static void addDefaultSuffix(FileDialogResult& typed, const FileDialogRequest& request);
  std::optional<FileDialogResult> fileDialog(bool save, QWidget* owner,
                                             const FileDialogRequest& request);
  // What happens while a question is open: the action given to whileAsking, once.
  void WhileOpen();

  std::deque<int> boxAnswers_;
  std::deque<std::optional<FileDialogResult>> fileAnswers_;
  std::deque<ModalAnswer> modalAnswers_;
  std::vector<Box> boxes_;
  std::vector<FileDialog> fileDialogs_;
  std::vector<Modal> modals_;
  int beeps_ = 0;
  std::function<void()> whileAsking_;
};

}  // namespace platform
