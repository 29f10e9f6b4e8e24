/*
 * Implements the Qt-backed interaction and the filter helpers it shares with other
 * implementations. FilterEntries splits a "description|pattern|..." filter into pairs, and
 * EntryPatterns cleans each pattern list. From these, DialogNameFilters builds Qt name filters,
 * and DialogDefaultSuffix picks the suffix a save dialog adds. QtInteraction maps box flags onto
 * QMessageBox and file requests onto a non-native QFileDialog, holding an OpenQuestion while each
 * runs. userInteraction returns the installed object when one is set, and otherwise a
 * function-local QtInteraction.
 */
#include "platform/UserInteraction.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QMessageBox>

#include <utility>

#include "platform/OpenQuestions.h"

namespace platform {
namespace {

// The patterns of one filter entry ("*.wav;*.WAV"), without empty ones.
QStringList EntryPatterns(const QString& patterns) {
  QStringList out;
  // Trimming removes spaces around each pattern, so "*.wav; *.WAV" gives "*.wav" and "*.WAV". A
  // part made only of spaces is dropped.
  for (const QString& pattern : patterns.split(u';', Qt::SkipEmptyParts))
    if (!pattern.trimmed().isEmpty()) out << pattern.trimmed();
  return out;
}

// The filter's entries as description and pattern pairs, up to the double bar that ends it (as
// the platform's list ends at a double zero).
QList<std::pair<QString, QString>> FilterEntries(const QString& filter) {
  // Without "||", indexOf gives -1 and left(-1) keeps the whole string. Example:
  // "Wave|*.wav|All|*.*||x" splits into Wave, *.wav, All, *.*.
  const QStringList parts = filter.left(filter.indexOf(QStringLiteral("||"))).split(u'|');
  QList<std::pair<QString, QString>> entries;
  // A trailing description with no pattern after it is ignored.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) entries.append({parts[i], parts[i + 1]});
  return entries;
}

class QtInteraction : public UserInteraction {
 public:
  int messageBox(QWidget* owner, const QString& text, const QString& caption,
                 unsigned flags) override {
    const OpenQuestion open;
    QMessageBox box(owner);
    box.setText(text);
    box.setWindowTitle(caption);
    // Only the icon bits choose the icon; any other value shows no icon.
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
    // Any other button value, MB_OK included, shows a single OK button.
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
    // Every result other than Yes, No or Cancel is reported as IDOK.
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
    const QStringList filters = DialogNameFilters(request.filter);
    dialog.setNameFilters(filters);
    // filterIndex is 1-based. A value out of range leaves Qt's own choice, the first filter.
    if (request.filterIndex >= 1 && request.filterIndex <= filters.size())
      dialog.selectNameFilter(filters[request.filterIndex - 1]);
    if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
    // Qt's dialog adds one fixed suffix whatever filter is chosen; here it follows the filter,
    // so a bare name typed with "JPEG Files" chosen gets ".jpg".
    const auto followFilter = [&dialog, &filters, &request](const QString& chosen) {
      // indexOf gives -1 for a filter not in the list, which becomes index 0. DialogDefaultSuffix
      // then returns defaultExt.
      dialog.setDefaultSuffix(DialogDefaultSuffix(
          request.filter, static_cast<int>(filters.indexOf(chosen)) + 1, request.defaultExt));
    };
    // Set once for the filter chosen at start, then again each time filterSelected reports another
    // choice.
    followFilter(dialog.selectedNameFilter());
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, followFilter);
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile
                       : request.allowMultiple         ? QFileDialog::ExistingFiles
                                                       : QFileDialog::ExistingFile);
    // Cancelling gives nullopt, which callers read as the user cancelling.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    FileDialogResult result;
    result.files = dialog.selectedFiles();
    // value(0) gives an empty name when nothing is selected.
    result.fileName = result.files.value(0);
    // Converted back to a 1-based index, so it matches request.filterIndex.
    result.filterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    return result;
  }
};

// Set by setUserInteraction and not owned here. The caller must clear it before the object it
// points to is destroyed.
UserInteraction* installed = nullptr;

}  // namespace

QStringList DialogNameFilters(const QString& filter) {
  QStringList out;
  for (const auto& [text, patterns] : FilterEntries(filter)) {
    QString description = text.trimmed();
    // Patterns the description shows in its own brackets are dropped there and shown once.
    const qsizetype open = description.lastIndexOf(u'(');
    // Example: "Bitmap Files (*.bmp)" loses its bracket and gets " (*.bmp)" back once. A bracket
    // without '*', such as "Video (AVI)", stays in the description.
    if (description.endsWith(u')') && open >= 0 && description.mid(open).contains(u'*'))
      description = description.left(open).trimmed();
    const QString shown = EntryPatterns(patterns).join(u' ');
    // A description that was only a bracket leaves just "(patterns)".
    out << (description.isEmpty() ? QStringLiteral("(%1)").arg(shown)
                                  : QStringLiteral("%1 (%2)").arg(description, shown));
  }
  return out;
}

QString DialogDefaultSuffix(const QString& filter, int filterIndex, const QString& defaultExt) {
  // An empty defaultExt means no suffix at all, whatever filter is chosen.
  if (defaultExt.isEmpty()) return QString();
  const QList<std::pair<QString, QString>> entries = FilterEntries(filter);
  if (filterIndex < 1 || filterIndex > entries.size()) return defaultExt;
  const QStringList patterns = EntryPatterns(entries[filterIndex - 1].second);
  // Only one "*.ext" pattern can decide. "*.jpg" gives "jpg", while "*.jpg;*.jpeg", "*.*",
  // "*.tar.gz" and "*.b?p" fall back to defaultExt.
  if (patterns.size() != 1 || !patterns[0].startsWith(QStringLiteral("*."))) return defaultExt;
  const QString extension = patterns[0].mid(2);
  const bool plain = !extension.isEmpty() && !extension.contains(u'*') &&
                     !extension.contains(u'?') && !extension.contains(u'.');
  return plain ? extension : defaultExt;
}

UserInteraction& userInteraction() {
  // Created on the first call and used whenever nothing is installed.
  static QtInteraction qt;
  return installed ? *installed : qt;
}

void setUserInteraction(UserInteraction* interaction) { installed = interaction; }

bool ConfirmReplace(QWidget* owner, const QString& file, const QString& caption) {
  // A file that does not exist needs no question.
  if (!QFileInfo::exists(file)) return true;
  const QString question = QStringLiteral("%1 already exists.\nDo you want to replace it?")
                               .arg(QDir::toNativeSeparators(file));
  // Any answer other than IDYES, including a cancel from another interaction, counts as no.
  return userInteraction().messageBox(owner, question, caption, MB_YESNO | MB_ICONWARNING) == IDYES;
}

}  // namespace platform
