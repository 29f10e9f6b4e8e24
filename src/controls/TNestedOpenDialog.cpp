/*
 * Runs Qt's widget-based file dialog as an open or save dialog, optionally with a band of template
 * controls below its standard controls, and forwards the dialog's signals to the On... callbacks
 * with matching notification codes. Execute sets up the dialog from the public fields, builds and
 * wires the band, and runs the dialog modally. It then deletes the band and copies the results
 * into Files, FileName, FilterIndex and Options. TemplateWindow and DialogWindow report windows
 * only while a run is under way. The static helpers convert filter strings, option sets and
 * starting folders without a dialog.
 */
#include "controls/TNestedOpenDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "controls/TDialogTemplate.h"
#include "platform/UserInteraction.h"

namespace controls {
namespace {

// Qt's file dialog with a say in its OK button: the hook hears of it first but cannot veto.
class NestedFileDialog : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;
  // Called from accept before the dialog closes; the accept goes ahead whatever the hook does.
  std::function<void()> beforeAccept;

 protected:
  void accept() override {
    if (beforeAccept) beforeAccept();
    QFileDialog::accept();
  }
};

// One entry per TOpenOption, indexed by the option's ordinal, so its order must follow the enum.
constexpr uint32_t kOptionFlags[] = {
    0x1,    0x2,    0x4,    0x8,    0x10,    0x100,   0x200,   0x400,   0x800,
    0x1000, 0x2000, 0x4000, 0x8000, 0x10000, 0x20000, 0x40000, 0x80000, 0x100000,
};
constexpr uint32_t kHookFlag = 0x20;
constexpr uint32_t kTemplateFlag = 0x40;
constexpr uint32_t kExplorerFlag = 0x80000;

}  // namespace

TNestedOpenDialog::TNestedOpenDialog(QObject* owner) : QObject(owner) {}
TNestedOpenDialog::~TNestedOpenDialog() = default;

QByteArray TNestedOpenDialog::PlatformFilter(const QString& filter) {
  QByteArray bytes = filter.toLocal8Bit();
  // "Text|*.txt" becomes Text, 0, *.txt, 0, 0. The two appended zeros end the list even without a
  // trailing bar.
  bytes.replace('|', '\0');
  bytes.append('\0');
  bytes.append('\0');
  return bytes;
}

QStringList TNestedOpenDialog::QtNameFilters(const QString& filter) {
  // The list ends at a double bar, as the platform's list ends at a double zero; each entry
  // shows its patterns once, as every file dialog of the program does.
  return platform::DialogNameFilters(filter);
}

uint32_t TNestedOpenDialog::PlatformFlags(TOpenOptions options, bool withTemplate) {
  uint32_t flags = kHookFlag | kExplorerFlag;
  // Each set option from ofReadOnly to ofNoDereferenceLinks adds its table entry; bits beyond the
  // enum are ignored.
  for (int option = ofReadOnly; option <= ofNoDereferenceLinks; ++option)
    if (options & optionBit(TOpenOption(option))) flags |= kOptionFlags[option];
  if (withTemplate) flags |= kTemplateFlag;
  return flags;
}

QString TNestedOpenDialog::NormalizeInitialDir(const QString& folder) {
  if (folder.size() < 2) return folder;  // "" or a bare root
  const QChar last = folder.back();
  // "C:\Data\" becomes "C:\Data", but "C:\" stays because its separator follows ':'. A lone "/" is
  // left alone by the size check.
  if ((last == '\\' || last == '/') && folder[folder.size() - 2] != ':') return folder.chopped(1);
  return folder;
}

QRect TNestedOpenDialog::TemplateAreaRect() const {
  if (!templateWindow_) return QRect();
  // The area control's geometry is in band coordinates, moved up so that it lies above y 0.
  if (!(Options & optionBit(ofOldStyleDialog))) {
    if (QWidget* area = FindTemplateControl(templateWindow_, kStandardControlsArea))
      return area->geometry();
  }
  return templateWindow_->rect();
}

QWidget* TNestedOpenDialog::TemplateControl(int id) const {
  if (!templateWindow_ || (Options & optionBit(ofOldStyleDialog))) return nullptr;
  return FindTemplateControl(templateWindow_, id);
}

void TNestedOpenDialog::notify(const TOpenNotifyEvent& event, int code, const QString& fileName) {
  if (!event) return;
  event(this, templateWindow_, TOpenNotify{code, fileName}, dialogWindow_);
}

void TNestedOpenDialog::initDone(QFileDialog& dialog) {
  // Show can arrive more than once; the flag is reset only in Execute, so the init notification
  // goes out once per run.
  if (initDoneSent_) return;
  initDoneSent_ = true;
  if (Center) {
    const QScreen* screen = dialog.screen() ? dialog.screen() : QGuiApplication::primaryScreen();
    if (screen) {
      const QRect area = screen->geometry();
      const QSize size = dialog.frameGeometry().size();
      // Centred across and one third down: an 800×600 frame on a 1920×1080 screen at the origin
      // lands at (560, 160).
      dialog.move(area.x() + (area.width() - size.width()) / 2,
                  area.y() + (area.height() - size.height()) / 3);
    }
  }
  notify(OnInitDone, CDN_INITDONE, dialog.selectedFiles().value(0));
}

bool TNestedOpenDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show && watched == dialogWindow_) {
    if (auto* dialog = qobject_cast<QFileDialog*>(dialogWindow_.data())) initDone(*dialog);
  }
  // The event is passed on unhandled, so the dialog still shows normally.
  return QObject::eventFilter(watched, event);
}

bool TNestedOpenDialog::Execute() {
  files_.clear();
  // Files from an earlier run are cleared first, so a cancelled or failed run leaves Files empty.
  initDoneSent_ = false;

  QWidget* owner = qobject_cast<QWidget*>(parent());
  if (!owner) owner = QApplication::activeWindow();
  NestedFileDialog dialog(owner, Title);
  // The widget-based dialog has the layout and button box that the band and the Help button are
  // added to.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  const bool save = IsSaveDialog();
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  if (save) {
    dialog.setFileMode(QFileDialog::AnyFile);
    // Overwriting is confirmed only when ofOverwritePrompt is set.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !(Options & optionBit(ofOverwritePrompt)));
  } else if (Options & optionBit(ofAllowMultiSelect)) {
    dialog.setFileMode(QFileDialog::ExistingFiles);
  } else if (Options & optionBit(ofFileMustExist)) {
    dialog.setFileMode(QFileDialog::ExistingFile);
  } else {
    dialog.setFileMode(QFileDialog::AnyFile);
  }
  const QStringList filters = QtNameFilters(Filter);
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  // FilterIndex counts from 1, so 2 picks the second entry; an out-of-range value leaves Qt's
  // default.
  if (FilterIndex >= 1 && FilterIndex <= filters.size())
    dialog.selectNameFilter(filters[FilterIndex - 1]);
  const QString folder = NormalizeInitialDir(InitialDir);
  if (!folder.isEmpty()) dialog.setDirectory(folder);
  if (!FileName.isEmpty()) dialog.selectFile(FileName);
  // Only the first three characters count: "jpeg" gives "jpe".
  dialog.setDefaultSuffix(DefaultExt.left(3));

  if (Options & optionBit(ofShowHelp)) {
    if (auto* buttons = dialog.findChild<QDialogButtonBox*>()) {
      buttons->addButton(QDialogButtonBox::Help);
      connect(buttons, &QDialogButtonBox::helpRequested, this,
              [this, &dialog] { notify(OnHelp, CDN_HELP, dialog.selectedFiles().value(0)); });
    }
  }

  // The template window, a band below the standard controls.
  dialogWindow_ = &dialog;
  if (!TemplateName.isEmpty()) {
    const std::optional<TDialogTemplate> found = FindDialogTemplate(TemplateName);
    if (!found) {
      dialogWindow_ = nullptr;
      return false;  // a template that does not exist fails the run, as a missing resource would
    }
    // The band is a child of the dialog and joins its grid layout on a new row that spans every
    // column, aligned left and top.
    QWidget* band = BuildTemplateWindow(*found, &dialog);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
      grid->addWidget(band, grid->rowCount(), 0, 1, grid->columnCount(),
                      Qt::AlignLeft | Qt::AlignTop);
    } else if (dialog.layout()) {
      dialog.layout()->addWidget(band);
    }
    templateWindow_ = band;
    for (QWidget* control : band->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      // Identifiers are cut to 16 bits, so 70000 reaches OnCommand as 4464.
      const uint16_t id = uint16_t(control->property("controlId").toInt());
      auto command = [this, id] {
        // templateWindow_ and dialogWindow_ are read when the control fires, not when the
        // connection is made.
        if (OnCommand) OnCommand(this, templateWindow_, id, dialogWindow_);
      };
      // Labels get no connection. Check boxes and buttons report clicks, combos report both a
      // chosen item and every change to their text, and line edits report only user edits.
      if (auto* check = qobject_cast<QCheckBox*>(control))
        connect(check, &QCheckBox::clicked, this, command);
      else if (auto* button = qobject_cast<QPushButton*>(control))
        connect(button, &QPushButton::clicked, this, command);
      else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        connect(combo, &QComboBox::activated, this, command);
        connect(combo, &QComboBox::editTextChanged, this, command);
      } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        connect(edit, &QLineEdit::textEdited, this, command);
      }
    }
  }

  // Folder and selection changes pass the path from the signal; a type change passes the current
  // selection.
  connect(&dialog, &QFileDialog::currentChanged, this,
          [this](const QString& path) { notify(OnSelChange, CDN_SELCHANGE, path); });
  connect(&dialog, &QFileDialog::directoryEntered, this,
          [this](const QString& path) { notify(OnFolderChange, CDN_FOLDERCHANGE, path); });
  connect(&dialog, &QFileDialog::filterSelected, this, [this, &dialog](const QString&) {
    notify(OnTypeChange, CDN_TYPECHANGE, dialog.selectedFiles().value(0));
  });
  dialog.beforeAccept = [this, &dialog] {
    notify(OnFileOK, CDN_FILEOK, dialog.selectedFiles().value(0));
  };
  // Lets eventFilter see the dialog's Show event and send the init notification.
  dialog.installEventFilter(this);

  const bool accepted = platform::userInteraction().runModal(dialog) == QDialog::Accepted;
  // Selected files are read only on acceptance, and before any teardown.
  const QStringList chosen = accepted ? dialog.selectedFiles() : QStringList();
  const QString chosenFilter = dialog.selectedNameFilter();

  // The template window goes with the dialog, before the results are taken over.
  dialog.removeEventFilter(this);
  if (templateWindow_) {
    // OnNCDestroy arrives while the band still exists, with code 0 and no file name.
    notify(OnNCDestroy, 0, QString());
    delete templateWindow_.data();
  }
  // Both pointers are cleared, so TemplateWindow and DialogWindow return nullptr between runs.
  templateWindow_ = nullptr;
  dialogWindow_ = nullptr;

  if (accepted) {
    if (Options & optionBit(ofAllowMultiSelect)) {
      files_ = chosen;
    } else if (!chosen.isEmpty()) {
      // Without multi-select, only the first chosen name is kept.
      files_ << chosen.first();
    }
    // FileName becomes the first file, or empty when nothing was chosen.
    FileName = files_.value(0);
    const QString ext = DefaultExt.left(3);
    // With no DefaultExt the ofExtensionDifferent bit is left as it was. Otherwise the comparison
    // ignores case, so "photo.JPE" with DefaultExt "jpeg" clears the bit.
    if (!ext.isEmpty()) {
      const bool different = QFileInfo(FileName).suffix().compare(ext, Qt::CaseInsensitive) != 0;
      if (different)
        Options |= optionBit(ofExtensionDifferent);
      else
        Options &= ~optionBit(ofExtensionDifferent);
    }
    const qsizetype index = filters.indexOf(chosenFilter);
    // A selected filter that is not in the list, as when no filters were given, leaves FilterIndex
    // unchanged.
    if (index >= 0) FilterIndex = int(index) + 1;
  }
  return accepted;
}

}  // namespace controls
