#include "platform/UserInteraction.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

#include "platform/OpenQuestions.h"

namespace platform {
namespace {

// Converts "desc|pat|desc|pat" into Qt's "desc (pat);;desc (pat)" form.
QStringList qtFilters(const QString& filter) {
  QStringList parts = filter.split('|');
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(';', ' ');
    out << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
  }
  return out;
}

class QtInteraction : public UserInteraction {
 public:
  int messageBox(QWidget* owner, const QString& text, const QString& caption,
                 unsigned flags) override {
    const OpenQuestion open;
    QMessageBox box(owner);
    box.setText(text);
    box.setWindowTitle(caption);
    switch (flags & 0xF0) {
      case MB_ICONHAND:
        box.setIcon(QMessageBox::Critical);
        break;
      case MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
      case MB_ICONEXCLAMATION:
        box.setIcon(QMessageBox::Warning);
        break;
      case MB_ICONASTERISK:
        box.setIcon(QMessageBox::Information);
        break;
      default:
        break;
    }
    switch (flags & 0x0F) {
      case MB_OKCANCEL:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
      case MB_YESNOCANCEL:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
      case MB_YESNO:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
      default:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    }
    switch (box.exec()) {
      case QMessageBox::Yes:
        return IDYES;
      case QMessageBox::No:
        return IDNO;
      case QMessageBox::Cancel:
        return IDCANCEL;
      default:
        return IDOK;
    }
  }

  std::optional<FileDialogResult> openFile(QWidget* owner,
                                           const FileDialogRequest& request) override {
    return run(owner, request, QFileDialog::AcceptOpen);
  }
  std::optional<FileDialogResult> saveFile(QWidget* owner,
                                           const FileDialogRequest& request) override {
    return run(owner, request, QFileDialog::AcceptSave);
  }

  int runModal(QDialog& dialog) override {
    const OpenQuestion open;
    return dialog.exec();
  }
  void beep() override { QApplication::beep(); }

 private:
  std::optional<FileDialogResult> run(QWidget* owner, const FileDialogRequest& request,
                                      QFileDialog::AcceptMode mode) {
    const OpenQuestion open;
    QFileDialog dialog(owner, request.title, request.initialDir);
    dialog.setAcceptMode(mode);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    const QStringList filters = qtFilters(request.filter);
    dialog.setNameFilters(filters);
    if (request.filterIndex >= 1 && request.filterIndex <= filters.size())
      dialog.selectNameFilter(filters[request.filterIndex - 1]);
    if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
    dialog.setDefaultSuffix(request.defaultExt);
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile
                       : request.allowMultiple         ? QFileDialog::ExistingFiles
                                                       : QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    FileDialogResult result;
    result.files = dialog.selectedFiles();
    result.fileName = result.files.value(0);
    result.filterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    return result;
  }
};

UserInteraction* installed = nullptr;

}  // namespace

UserInteraction& userInteraction() {
  static QtInteraction qt;
  return installed ? *installed : qt;
}

void setUserInteraction(UserInteraction* interaction) { installed = interaction; }

}  // namespace platform
