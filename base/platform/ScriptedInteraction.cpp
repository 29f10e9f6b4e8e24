/*
 * Answers user questions from scripted queues instead of a person, for tests. answerBox,
 * chooseFile(s), cancelFileDialog and answerModal queue answers, each question takes the oldest
 * answer of its kind, and every question is recorded. A question with no queued answer is marked
 * unexpected and answered with a fixed value. Each question counts as open while it runs, and the
 * one-shot action WhileOpen runs inside it can see that.
 */
#include "platform/ScriptedInteraction.h"

#include <QDialog>
#include <QFileInfo>

#include "platform/OpenQuestions.h"

namespace platform {

ScriptedInteraction::~ScriptedInteraction() {
  // The global is reset only while it still points here, so destroying an instance that is not
  // installed leaves another installed one in place.
  if (&userInteraction() == this) setUserInteraction(nullptr);
}

void ScriptedInteraction::install() { setUserInteraction(this); }

void ScriptedInteraction::answerBox(int buttonId) { boxAnswers_.push_back(buttonId); }

void ScriptedInteraction::chooseFile(const QString& fileName, int filterIndex) {
  chooseFiles(QStringList{fileName}, filterIndex);
}

void ScriptedInteraction::chooseFiles(const QStringList& files, int filterIndex) {
  FileDialogResult result;
  result.files = files;
  // value(0) gives an empty name for an empty list instead of failing.
  result.fileName = files.value(0);
  result.filterIndex = filterIndex;
  fileAnswers_.push_back(result);
}

void ScriptedInteraction::cancelFileDialog() { fileAnswers_.push_back(std::nullopt); }

void ScriptedInteraction::answerModal(int result, std::function<void(QDialog&)> before) {
  modalAnswers_.push_back(ModalAnswer{result, std::move(before)});
}

int ScriptedInteraction::unexpectedCount() const {
  int count = 0;
  for (const Box& box : boxes_) count += box.unexpected ? 1 : 0;
  for (const FileDialog& dialog : fileDialogs_) count += dialog.unexpected ? 1 : 0;
  for (const Modal& modal : modals_) count += modal.unexpected ? 1 : 0;
  return count;
}

// Only the records and the beep count are cleared; answers still queued stay for later questions.
void ScriptedInteraction::clearRecords() {
  boxes_.clear();
  fileDialogs_.clear();
  modals_.clear();
  beeps_ = 0;
}

int ScriptedInteraction::messageBox(QWidget* owner, const QString& text, const QString& caption,
                                    unsigned flags) {
  const OpenQuestion open;
  WhileOpen();
  Box box{owner, text, caption, flags, IDOK, false};
  // A box with the OK button alone takes no queued answer and returns IDOK; every other box takes
  // the next answer, or kUnexpectedBoxAnswer when the queue is empty.
  if (box.buttons() != MB_OK) {
    if (boxAnswers_.empty()) {
      box.answer = kUnexpectedBoxAnswer;
      box.unexpected = true;
    } else {
      box.answer = boxAnswers_.front();
      boxAnswers_.pop_front();
    }
  }
  boxes_.push_back(box);
  return box.answer;
}

std::optional<FileDialogResult> ScriptedInteraction::openFile(QWidget* owner,
                                                              const FileDialogRequest& request) {
  return fileDialog(false, owner, request);
}

std::optional<FileDialogResult> ScriptedInteraction::saveFile(QWidget* owner,
                                                              const FileDialogRequest& request) {
  return fileDialog(true, owner, request);
}

void ScriptedInteraction::addDefaultSuffix(FileDialogResult& typed,
                                           const FileDialogRequest& request) {
  const QString suffix = DialogDefaultSuffix(request.filter, typed.filterIndex, request.defaultExt);
  if (suffix.isEmpty()) return;
  for (QString& file : typed.files) {
    const QFileInfo info(file);
    // Only names without any dot get the suffix: "report" with "txt" becomes "report.txt", while
    // "a.b" and folders are kept as typed.
    if (!info.isDir() && !info.fileName().contains(u'.')) file += u'.' + suffix;
  }
  typed.fileName = typed.files.value(0);
}

std::optional<FileDialogResult> ScriptedInteraction::fileDialog(bool save, QWidget* owner,
                                                                const FileDialogRequest& request) {
  const OpenQuestion open;
  WhileOpen();
  FileDialog record{save, owner, request, std::nullopt, false};
  // A missing answer is recorded as unexpected and returns no result, the same as a cancelled
  // dialog.
  if (fileAnswers_.empty()) {
    record.unexpected = true;
  } else {
    record.answer = fileAnswers_.front();
    fileAnswers_.pop_front();
    // The default suffix is added only to a saved file that was chosen, not to opened files or a
    // cancel.
    if (save && record.answer) addDefaultSuffix(*record.answer, request);
  }
  fileDialogs_.push_back(record);
  return record.answer;
}

int ScriptedInteraction::runModal(QDialog& dialog) {
  // The dialog is shown (its show handling runs as in a real run), acted on, and ended with
  // done() as a button of it would; a dialog that `before` already closed keeps its own result.
  const OpenQuestion open;
  dialog.show();
  WhileOpen();
  Modal record{QString::fromLatin1(dialog.metaObject()->className()), dialog.objectName(),
               dialog.windowTitle(), kUnexpectedModalResult, false};
  if (modalAnswers_.empty()) {
    record.unexpected = true;
    dialog.done(kUnexpectedModalResult);
  } else {
    ModalAnswer answer = std::move(modalAnswers_.front());
    modalAnswers_.pop_front();
    if (answer.before) answer.before(dialog);
    // A dialog that `before` already closed keeps the result it was closed with, and the queued
    // result is not used.
    if (dialog.isVisible()) {
      dialog.done(answer.result);
      record.result = answer.result;
    } else {
      record.result = dialog.result();
    }
  }
  modals_.push_back(record);
  return record.result;
}

void ScriptedInteraction::WhileOpen() {
  if (!whileAsking_) return;
  // The action is moved out and cleared before it runs, so a question it opens itself does not run
  // it a second time.
  const std::function<void()> action = std::move(whileAsking_);
  whileAsking_ = nullptr;
  action();
}

}  // namespace platform
