// An open file dialog (Qt's own, not the desktop's) that can nest a dialog template of the
// program below its standard controls and reports the dialog's notifications as events.
// TNestedSaveDialog differs only in showing a save dialog.
#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>

class QFileDialog;

namespace controls {

enum TOpenOption {
  ofReadOnly,
  ofOverwritePrompt,
  ofHideReadOnly,
  ofNoChangeDir,
  ofShowHelp,
  ofNoValidate,
  ofAllowMultiSelect,
  ofExtensionDifferent,
  ofPathMustExist,
  ofFileMustExist,
  ofCreatePrompt,
  ofShareAware,
  ofNoReadOnlyReturn,
  ofNoTestFileCreate,
  ofNoNetworkButton,
  ofNoLongNames,
  ofOldStyleDialog,
  ofNoDereferenceLinks
};

// A set of TOpenOption: bit (1 << option).
using TOpenOptions = uint32_t;
constexpr TOpenOptions optionBit(TOpenOption option) { return TOpenOptions(1) << option; }

enum TFileEditStyle { fsEdit, fsComboBox };

// Notification codes of the file dialog.
inline constexpr int CDN_INITDONE = -601;
inline constexpr int CDN_SELCHANGE = -602;
inline constexpr int CDN_FOLDERCHANGE = -603;
inline constexpr int CDN_SHAREVIOLATION = -604;
inline constexpr int CDN_HELP = -605;
inline constexpr int CDN_FILEOK = -606;
inline constexpr int CDN_TYPECHANGE = -607;

// The notification record: its code and the file name it concerns (the current selection).
struct TOpenNotify {
  int code = 0;
  QString fileName;
};

using TOpenNotifyEvent = std::function<void(QObject* sender, QWidget* templateWindow,
                                            const TOpenNotify& notify, QWidget* dialogWindow)>;
using TShareNotifyEvent =
    std::function<void(QObject* sender, QWidget* templateWindow, const QString& fileName,
                       const TOpenNotify& notify, QWidget* dialogWindow)>;
using TCommandNotifyEvent = std::function<void(QObject* sender, QWidget* templateWindow,
                                               uint16_t controlId, QWidget* dialogWindow)>;

class TNestedOpenDialog : public QObject {
  Q_OBJECT
 public:
  explicit TNestedOpenDialog(QObject* owner = nullptr);
  ~TNestedOpenDialog() override;

  // Runs the dialog modally (through platform::userInteraction().runModal); true when the user
  // chose a name. A cancelled run leaves FileName, FilterIndex and Options as they were.
  bool Execute();

  QString DefaultExt;                     // only its first three characters are used
  TFileEditStyle FileEditStyle = fsEdit;  // stored only
  QString FileName;
  QString Filter;           // "description|pattern|description|pattern", up to "||"
  int FilterIndex = 1;      // counted from 1
  QStringList HistoryList;  // stored only
  QString InitialDir;
  TOpenOptions Options = 0;
  QString Title;
  QString TemplateName;  // template to nest; empty for none
  bool Center = true;    // centre on the screen (one third from the top) when opened

  const QStringList& Files() const { return files_; }

  // During a run (from the template window's creation to its destruction): the template window
  // and the dialog window.
  QWidget* TemplateWindow() const { return templateWindow_; }
  QWidget* DialogWindow() const { return dialogWindow_; }

  // The rectangle of the standard controls' area in the template window (above the band), or the
  // template window's rectangle with ofOldStyleDialog; empty without a template window.
  QRect TemplateAreaRect() const;
  // A control of the template window by identifier; nullptr with ofOldStyleDialog or none.
  QWidget* TemplateControl(int id) const;

  TOpenNotifyEvent OnNCDestroy;
  TOpenNotifyEvent OnInitDone;
  TOpenNotifyEvent OnFileOK;
  TOpenNotifyEvent OnFolderChange;
  TOpenNotifyEvent OnHelp;
  TOpenNotifyEvent OnSelChange;
  TOpenNotifyEvent OnTypeChange;
  TShareNotifyEvent OnShareViolation;  // never raised here: files are not locked against sharing
  TCommandNotifyEvent OnCommand;

  // The filter as the platform's record carries it: parts separated by zero bytes, ended by two.
  static QByteArray PlatformFilter(const QString& filter);
  // The filter as Qt's name filters ("description (pattern pattern)", the patterns once also
  // where the description names them already; platform::DialogNameFilters).
  static QStringList QtNameFilters(const QString& filter);
  // The dialog flags for the options (the explorer and hook flags always, the template flag
  // when a template is nested).
  static uint32_t PlatformFlags(TOpenOptions options, bool withTemplate);
  // A starting folder without its trailing separator, unless that follows ':' or is the root.
  static QString NormalizeInitialDir(const QString& folder);

 protected:
  virtual bool IsSaveDialog() const { return false; }

 private:
  void notify(const TOpenNotifyEvent& event, int code, const QString& fileName);
  void initDone(QFileDialog& dialog);
  bool eventFilter(QObject* watched, QEvent* event) override;

  QStringList files_;
  QPointer<QWidget> templateWindow_;
  QPointer<QWidget> dialogWindow_;
  bool initDoneSent_ = false;
};

}  // namespace controls
