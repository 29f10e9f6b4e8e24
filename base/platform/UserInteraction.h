// Everything that asks the user something: message boxes, the open and save file dialogs, modal
// dialogs and the beep. The real implementation shows Qt dialogs; the scripted one answers from
// a queue given in advance and records every box, so tests drive the panel without a user.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;
class QDialog;

namespace platform {

// Message box flags and results keep the original values.
inline constexpr unsigned MB_OK = 0x00;
inline constexpr unsigned MB_OKCANCEL = 0x01;
inline constexpr unsigned MB_YESNOCANCEL = 0x03;
inline constexpr unsigned MB_YESNO = 0x04;
inline constexpr unsigned MB_ICONHAND = 0x10;  // error
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONEXCLAMATION = 0x30;  // warning
inline constexpr unsigned MB_ICONASTERISK = 0x40;     // information
inline constexpr unsigned MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr unsigned MB_ICONERROR = MB_ICONHAND;
inline constexpr unsigned MB_ICONINFORMATION = MB_ICONASTERISK;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// One open or save dialog: filter in the "description|pattern|description|pattern" form,
// 1-based filter index, default extension without the dot.
struct FileDialogRequest {
  QString title;
  QString filter;
  int filterIndex = 1;
  QString initialDir;
  QString fileName;
  QString defaultExt;
  bool allowMultiple = false;
};

struct FileDialogResult {
  QString fileName;
  QStringList files;
  int filterIndex = 1;
};

class UserInteraction {
 public:
  virtual ~UserInteraction() = default;

  // Shows a modal box and returns the button pressed (IDOK, IDCANCEL, IDYES, IDNO).
  virtual int messageBox(QWidget* owner, const QString& text, const QString& caption,
                         unsigned flags) = 0;

  // Empty when the user cancels.
  virtual std::optional<FileDialogResult> openFile(QWidget* owner,
                                                   const FileDialogRequest& request) = 0;
  virtual std::optional<FileDialogResult> saveFile(QWidget* owner,
                                                   const FileDialogRequest& request) = 0;

  // Runs the dialog modally; returns its result code (QDialog::Accepted / Rejected).
  virtual int runModal(QDialog& dialog) = 0;

  virtual void beep() = 0;
};

// The entries a file dialog shows for a filter "description|pattern|description|pattern": each
// description with its patterns once ("Bitmap Files (*.bmp)", also where the description names
// them already, "Files ( *.exe )"). The list ends at a double bar "||", as some filters do.
QStringList DialogNameFilters(const QString& filter);

// The extension a file dialog adds to a typed name without a dot when entry `filterIndex`
// (1-based) of `filter` is chosen: that entry's one extension ("jpg" for "*.jpg"), else
// `defaultExt`. Nothing when `defaultExt` is empty: such a dialog adds no extension.
QString DialogDefaultSuffix(const QString& filter, int filterIndex, const QString& defaultExt);

// Asks, as a save dialog does, whether the existing `file` may be replaced: a Yes/No box with
// the warning icon, captioned `caption`. True when the file does not exist or the answer is Yes.
bool ConfirmReplace(QWidget* owner, const QString& file, const QString& caption);

// The interaction the running program uses (Qt dialogs unless a test installed another one).
UserInteraction& userInteraction();
void setUserInteraction(UserInteraction* interaction);  // nullptr restores the Qt one

}  // namespace platform
