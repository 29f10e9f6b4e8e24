// The nested open and save dialogs: conversion of the filter, flags and starting folder, a run
// answered through the scripted user (results, cancel, events and their order, centring, the
// filters listed, the dialog's own overwrite and must-exist questions) and the template band
// with its controls found by identifier.
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

#include "RenderHelpers.h"
#include "controls/TDialogTemplate.h"
#include "controls/TNestedOpenDialog.h"
#include "controls/TNestedSaveDialog.h"
#include "platform/ScriptedInteraction.h"

namespace controls::test {
namespace {

using platform::ScriptedInteraction;

// A template laid out like the panel's save template: the standard controls' area, then a check
// box, a label and a drop-down combo box below it.
void registerTestTemplate() {
  // A 215 x 99 band. Control 1119 covers the standard controls' area from y 0 to 74, and the check
  // box, label and combo box with identifiers 1005, 1008 and 1007 sit below it at about y 80.
  TDialogTemplate t;
  t.name = "TEST_SAVE_TEMPLATE";
  t.size = QSize(215, 99);
  t.controls = {
      {TemplateControlKind::Static, 1119, "Static", QRect(0, 0, 215, 74), false},
      {TemplateControlKind::CheckBox, 1005, " Save to albu&m ", QRect(10, 81, 65, 9), true},
      {TemplateControlKind::Static, 1008, "&Album", QRect(96, 81, 28, 10), true},
      {TemplateControlKind::DropDownCombo, 1007, "", QRect(127, 80, 78, 79), true},
  };
  // Called from the fixture's SetUp, so the name can be found before each run test starts.
  RegisterDialogTemplate(t);
}

// Each bar becomes a zero byte, and the whole filter ends in an extra zero. Three bars plus the
// closing pair give the 5 zeros counted below.
TEST(NestedDialogConversions, FilterBecomesZeroSeparatedParts) {
  const QByteArray bytes =
      TNestedOpenDialog::PlatformFilter("Video messages|*.exe|AVI files|*.avi");
  static const char expected[] = "Video messages\0*.exe\0AVI files\0*.avi\0\0";
  // sizeof minus one drops the literal's own terminator, so the expected bytes end in exactly two
  // zeros.
  EXPECT_EQ(bytes, QByteArray(expected, sizeof expected - 1));
  EXPECT_EQ(bytes.count('\0'), 5);
  // For Qt, each name and pattern pair becomes "name (patterns)", with semicolons between patterns
  // turned into spaces.
  EXPECT_EQ(TNestedOpenDialog::QtNameFilters("Video messages|*.exe|Sound|*.wav;*.gsm"),
            (QStringList{"Video messages (*.exe)", "Sound (*.wav *.gsm)"}));
}

// Every expected value contains the bits 0x80020 of the empty case. A template alone adds 0x40
// (0x80020 → 0x80060), and each option adds its own bits on top.
TEST(NestedDialogConversions, OptionFlags) {
  struct Case {
    TOpenOptions options;
    bool withTemplate;
    uint32_t flags;
  } cases[] = {
      {0, false, 0x80020},
      {0, true, 0x80060},
      {optionBit(ofOverwritePrompt) | optionBit(ofHideReadOnly), true, 0x80066},
      {optionBit(ofAllowMultiSelect) | optionBit(ofFileMustExist), false, 0x81220},
      {optionBit(ofNoDereferenceLinks) | optionBit(ofOldStyleDialog), false, 0x180020},
      {optionBit(ofShowHelp) | optionBit(ofNoValidate) | optionBit(ofNoLongNames), false, 0xC0130},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TNestedOpenDialog::PlatformFlags(c.options, c.withTemplate), c.flags)
        << std::hex << c.options;
}

// Only one trailing separator is dropped. It stays when a colon comes before it ("C:\") or when it
// is the whole path ("/"), and an empty folder stays empty.
TEST(NestedDialogConversions, InitialDirLosesATrailingSeparatorUnlessAfterAColon) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"C:\\", "C:\\"},
      {"C:\\Data\\", "C:\\Data"},
      {"C:\\Data", "C:\\Data"},
      {"/home/me/Data/", "/home/me/Data"},
      {"/", "/"},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TNestedOpenDialog::NormalizeInitialDir(c.in), QString(c.out)) << c.in;
}

// Every run test gets the registered template, a fresh temporary folder and a scripted user that
// answers the modal dialogs instead of a person.
class NestedDialogRun : public testing::Test {
 protected:
  void SetUp() override {
    registerTestTemplate();
    ASSERT_TRUE(dir.isValid());
    user.install();
  }
  // Builds a path inside the temporary folder; results are compared against these full paths.
  QString file(const QString& name) { return QDir(dir.path()).filePath(name); }
  QTemporaryDir dir;
  ScriptedInteraction user;
};

// FilterIndex counts from 1, so 2 preselects "AVI files". The trailing slash on InitialDir is
// stripped before the dialog opens it.
TEST_F(NestedDialogRun, SaveRunGivesNameFilterIndexAndFiles) {
  TNestedSaveDialog dialog;
  dialog.Filter = "Video messages|*.exe|AVI files|*.avi";
  dialog.FilterIndex = 2;
  dialog.DefaultExt = "exec";
  dialog.InitialDir = dir.path() + "/";
  dialog.FileName = "Greeting";
  dialog.Title = "Save the message";
  dialog.TemplateName = "TEST_SAVE_TEMPLATE";

  bool checked = false;
  // This callback runs while the file dialog is shown modally. Its checks and selections act on
  // the live dialog before the dialog is accepted.
  user.answerModal(QDialog::Accepted, [&](QDialog& d) {
    auto& fd = static_cast<QFileDialog&>(d);
    EXPECT_EQ(fd.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(fd.windowTitle(), "Save the message");
    EXPECT_EQ(fd.nameFilters(), (QStringList{"Video messages (*.exe)", "AVI files (*.avi)"}));
    EXPECT_EQ(fd.selectedNameFilter(), "AVI files (*.avi)");
    EXPECT_EQ(fd.defaultSuffix(), "exe") << "only three characters of DefaultExt";
    EXPECT_EQ(QDir(fd.directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
    // The band lies below the standard controls and holds the template's controls.
    ASSERT_NE(dialog.TemplateWindow(), nullptr);
    EXPECT_EQ(dialog.DialogWindow(), &d);
    auto* album = qobject_cast<QCheckBox*>(dialog.TemplateControl(1005));
    ASSERT_NE(album, nullptr);
    EXPECT_EQ(album->text(), " Save to albu&m ");
    EXPECT_NE(qobject_cast<QComboBox*>(dialog.TemplateControl(1007)), nullptr);
    EXPECT_EQ(dialog.TemplateControl(4711), nullptr);
    // The area rectangle is in the band's coordinates: it ends on row -1, just above the band's
    // top edge at 0.
    const QRect area = dialog.TemplateAreaRect();
    EXPECT_EQ(area.bottom() + 1, 0) << "the standard controls' area ends where the band begins";
    auto* buttons = fd.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    EXPECT_GE(dialog.TemplateWindow()->mapTo(&d, QPoint(0, 0)).y(),
              buttons->mapTo(&d, QPoint(0, 0)).y())
        << "band below the buttons";
    checked = true;
    savePicture(d.grab().toImage(), "nested-save-dialog-with-band", 1);
    fd.selectNameFilter("Video messages (*.exe)");
    fd.selectFile(file("Hello.exe"));
    d.accept();
  });
  // After the run, the chosen filter counts from 1 again ("Video messages" → 1).
  // ofExtensionDifferent stays clear because .exe matches the default extension.
  ASSERT_TRUE(dialog.Execute());
  EXPECT_TRUE(checked);
  EXPECT_EQ(dialog.FileName, file("Hello.exe"));
  EXPECT_EQ(dialog.Files(), QStringList{file("Hello.exe")});
  EXPECT_EQ(dialog.FilterIndex, 1);
  EXPECT_FALSE(dialog.Options & optionBit(ofExtensionDifferent));
  EXPECT_EQ(dialog.TemplateWindow(), nullptr) << "the template window goes with the run";
  ASSERT_EQ(user.modals().size(), 1u);
}

// The same dialog runs twice with the option preset. Each run recomputes it from the chosen name,
// and the comparison ignores case, so b.EXE matches "exe".
TEST_F(NestedDialogRun, ExtensionDifferentFollowsTheChosenName) {
  TNestedSaveDialog dialog;
  dialog.DefaultExt = "exe";
  dialog.Options = optionBit(ofExtensionDifferent);
  for (const auto& [name, different] : {std::pair{"a.avi", true}, std::pair{"b.EXE", false}}) {
    user.answerModal(QDialog::Accepted, [&, name = QString(name)](QDialog& d) {
      static_cast<QFileDialog&>(d).selectFile(file(name));
      d.accept();
    });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(bool(dialog.Options & optionBit(ofExtensionDifferent)), different) << name;
  }
}

// The filter changed inside the dialog before rejecting must not reach FilterIndex, and the preset
// options, ofReadOnly among them, survive untouched.
TEST_F(NestedDialogRun, CancelLeavesEverythingAsItWas) {
  TNestedSaveDialog dialog;
  dialog.Filter = "A|*.a|B|*.b";
  dialog.FilterIndex = 2;
  dialog.FileName = "keep.b";
  dialog.Options = optionBit(ofOverwritePrompt) | optionBit(ofReadOnly);
  user.answerModal(QDialog::Rejected,
                   [&](QDialog& d) { static_cast<QFileDialog&>(d).selectNameFilter("A (*.a)"); });
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(dialog.FileName, "keep.b");
  EXPECT_EQ(dialog.FilterIndex, 2);
  EXPECT_EQ(dialog.Options, optionBit(ofOverwritePrompt) | optionBit(ofReadOnly));
  EXPECT_TRUE(dialog.Files().isEmpty());
}

// The handlers record their order. InitDone gets the band's window as a child of the dialog and
// hides the band's controls by identifier.
TEST_F(NestedDialogRun, EventsAndTheHandlerThatHidesTheTemplateControls) {
  TNestedSaveDialog dialog;
  dialog.TemplateName = "test_save_template";  // names are found regardless of case
  std::vector<std::string> log;
  QWidget* seenTemplate = nullptr;
  QWidget* seenDialog = nullptr;
  dialog.OnInitDone = [&](QObject* sender, QWidget* templateWindow, const TOpenNotify& n,
                          QWidget* dialogWindow) {
    EXPECT_EQ(sender, &dialog);
    EXPECT_EQ(n.code, CDN_INITDONE);
    seenTemplate = templateWindow;
    seenDialog = dialogWindow;
    EXPECT_EQ(templateWindow->parentWidget(), dialogWindow);
    for (int id : {1007, 1005, 1008})
      if (QWidget* control = dialog.TemplateControl(id)) control->hide();
    log.push_back("initdone");
  };
  dialog.OnCommand = [&](QObject*, QWidget*, uint16_t id, QWidget*) {
    log.push_back("command " + std::to_string(id));
  };
  dialog.OnFileOK = [&](QObject*, QWidget*, const TOpenNotify& n, QWidget*) {
    EXPECT_EQ(n.code, CDN_FILEOK);
    log.push_back("fileok");
  };
  dialog.OnNCDestroy = [&](QObject*, QWidget* templateWindow, const TOpenNotify&, QWidget*) {
    EXPECT_EQ(templateWindow, seenTemplate);
    log.push_back("ncdestroy");
  };
  user.answerModal(QDialog::Accepted, [&](QDialog& d) {
    EXPECT_EQ(seenDialog, &d);
    auto* album = qobject_cast<QCheckBox*>(dialog.TemplateControl(1005));
    ASSERT_NE(album, nullptr);
    EXPECT_FALSE(album->isVisible()) << "hidden by the handler: the band stays empty";
    // click() on a hidden check box still toggles it and reports it, so OnCommand receives
    // identifier 1005 between InitDone and FileOK.
    album->click();
    savePicture(d.grab().toImage(), "nested-save-dialog-band-hidden", 1);
    static_cast<QFileDialog&>(d).selectFile(file("x.exe"));
    d.accept();
  });
  ASSERT_TRUE(dialog.Execute());
  // NCDestroy comes last, after FileOK.
  EXPECT_EQ(log, (std::vector<std::string>{"initdone", "command 1005", "fileok", "ncdestroy"}));
}

// The expected point is computed in OnInitDone from the screen and frame sizes: centred across,
// and one third of the free height down. For example, a 1920 x 1080 screen and a 600 x 400 frame
// give (660, 226).
TEST_F(NestedDialogRun, CenteredOneThirdFromTheTop) {
  for (bool center : {true, false}) {
    TNestedOpenDialog dialog;
    dialog.Center = center;
    QPoint expected;
    dialog.OnInitDone = [&](QObject*, QWidget*, const TOpenNotify&, QWidget* d) {
      const QRect screen = d->screen()->geometry();
      const QSize size = d->frameGeometry().size();
      expected = QPoint((screen.width() - size.width()) / 2, (screen.height() - size.height()) / 3);
    };
    QPoint actual;
    user.answerModal(QDialog::Rejected, [&](QDialog& d) { actual = d.frameGeometry().topLeft(); });
    dialog.Execute();
    if (center) {
      // The position is read when the dialog is shown, after InitDone has run.
      EXPECT_EQ(actual, expected);
    } else {
      EXPECT_NE(actual, expected);
    }
  }
}

// With ofShowHelp the dialog's button box has a Help button; one click gives exactly one CDN_HELP
// notification.
TEST_F(NestedDialogRun, HelpButtonWithShowHelp) {
  TNestedOpenDialog dialog;
  dialog.Options = optionBit(ofShowHelp);
  int helps = 0;
  dialog.OnHelp = [&](QObject*, QWidget*, const TOpenNotify& n, QWidget*) {
    EXPECT_EQ(n.code, CDN_HELP);
    ++helps;
  };
  user.answerModal(QDialog::Rejected, [&](QDialog& d) {
    auto* buttons = d.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    QPushButton* help = buttons->button(QDialogButtonBox::Help);
    ASSERT_NE(help, nullptr);
    help->click();
  });
  dialog.Execute();
  EXPECT_EQ(helps, 1);
}

// The dialog starts in "inner", so the parent button moves it to the temporary folder itself. The
// Down key then moves the type combo from A to B.
TEST_F(NestedDialogRun, FolderAndTypeChangesAreReported) {
  QDir(dir.path()).mkdir("inner");
  TNestedOpenDialog dialog;
  dialog.Filter = "A|*.a|B|*.b";
  dialog.InitialDir = file("inner");
  std::vector<std::pair<int, QString>> seen;
  auto record = [&](QObject*, QWidget*, const TOpenNotify& n, QWidget*) {
    // For a folder change, the notification's fileName carries the new folder.
    seen.emplace_back(n.code, n.fileName);
  };
  dialog.OnFolderChange = record;
  dialog.OnTypeChange = record;
  user.answerModal(QDialog::Rejected, [&](QDialog& d) {
    auto* up = d.findChild<QAbstractButton*>("toParentButton");
    ASSERT_NE(up, nullptr);
    up->click();
    auto* types = d.findChild<QComboBox*>("fileTypeCombo");
    ASSERT_NE(types, nullptr);
    types->setFocus();
    QTest::keyClick(types, Qt::Key_Down);
  });
  dialog.Execute();
  ASSERT_EQ(seen.size(), 2u) << "folder and type changes";
  EXPECT_EQ(seen[0].first, CDN_FOLDERCHANGE);
  EXPECT_EQ(QDir(seen[0].second).canonicalPath(), QDir(dir.path()).canonicalPath());
  EXPECT_EQ(seen[1].first, CDN_TYPECHANGE);
}

// Both files must exist on disk, because a multi-select open dialog only takes existing files.
TEST_F(NestedDialogRun, OpenWithMultiSelectListsEveryFile) {
  for (const char* name : {"one.avi", "two.avi"}) {
    QFile f(file(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  TNestedOpenDialog dialog;
  dialog.InitialDir = dir.path();
  dialog.Options = optionBit(ofAllowMultiSelect);
  user.answerModal(QDialog::Accepted, [&](QDialog& d) {
    auto& fd = static_cast<QFileDialog&>(d);
    EXPECT_EQ(fd.fileMode(), QFileDialog::ExistingFiles);
    auto* edit = fd.findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(edit, nullptr);
    // Several names are typed as quoted, space-separated entries in the name field.
    edit->setText("\"one.avi\" \"two.avi\"");
    d.accept();
  });
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.Files(), (QStringList{file("one.avi"), file("two.avi")}));
  // Files lists full paths in the typed order; FileName takes the first of them.
  EXPECT_EQ(dialog.FileName, file("one.avi"));
}

// Only the pairs up to a double bar are listed: a trailing "||" adds nothing, and "Left over"
// after one is dropped. FilterIndex still counts from 1 among the listed filters.
TEST_F(NestedDialogRun, FiltersShownAreTheFilterStringsPairsUpToADoubleBar) {
  struct Case {
    const char* filter;
    int filterIndex;
    QStringList shown;
    const char* selected;
  } cases[] = {
      {"Video messages|*.exe|AVI files|*.avi",
       2,
       {"Video messages (*.exe)", "AVI files (*.avi)"},
       "AVI files (*.avi)"},
      {"Avi Files (*.avi)|*.avi|Self-ExecutableFiles (*.exe)|*.exe||",
       2,
       {"Avi Files (*.avi)", "Self-ExecutableFiles (*.exe)"},
       "Self-ExecutableFiles (*.exe)"},
      {"Sound|*.wav;*.gsm||Left over|*.x", 1, {"Sound (*.wav *.gsm)"}, "Sound (*.wav *.gsm)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    TNestedSaveDialog dialog;
    dialog.Filter = c.filter;
    dialog.FilterIndex = c.filterIndex;
    QStringList listed;
    QString selected;
    user.answerModal(QDialog::Rejected, [&](QDialog& d) {
      auto* types = d.findChild<QComboBox*>("fileTypeCombo");
      ASSERT_NE(types, nullptr);
      for (int i = 0; i < types->count(); ++i) listed << types->itemText(i);
      selected = types->currentText();
    });
    dialog.Execute();
    EXPECT_EQ(listed, c.shown);
    EXPECT_EQ(selected, c.selected);
  }
}

// The two questions the dialog itself asks before it takes a name: replace an existing file
// (save, ofOverwritePrompt) and take only an existing file (open, ofFileMustExist). The name is
// typed and the dialog's own Save or Open button pressed.
TEST_F(NestedDialogRun, OverwritePromptAndFileMustExist) {
  {
    // The inner block closes the empty file before the cases run; "old.exe" then exists for the
    // overwrite and must-exist cases.
    QFile existing(file("old.exe"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  }
  struct Case {
    const char* what;
    bool save;
    TOpenOptions options;
    const char* name;
    int boxes;                           // questions asked
    QMessageBox::StandardButton answer;  // to the question
    bool chosen;                         // Execute's result
  } cases[] = {
      {"replace: no", true, optionBit(ofOverwritePrompt), "old.exe", 1, QMessageBox::No, false},
      {"replace: yes", true, optionBit(ofOverwritePrompt), "old.exe", 1, QMessageBox::Yes, true},
      {"new name", true, optionBit(ofOverwritePrompt), "new.exe", 0, QMessageBox::NoButton, true},
      {"no prompt", true, 0, "old.exe", 0, QMessageBox::NoButton, true},
      {"must exist, missing", false, optionBit(ofFileMustExist), "missing.exe", 0,
       QMessageBox::NoButton, false},
      {"must exist, present", false, optionBit(ofFileMustExist), "old.exe", 0,
       QMessageBox::NoButton, true},
      {"may be missing", false, 0, "missing.exe", 0, QMessageBox::NoButton, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A save dialog is held through the open dialog's type, so both kinds share one code path.
    std::unique_ptr<TNestedOpenDialog> dialog =
        c.save ? std::make_unique<TNestedSaveDialog>() : std::make_unique<TNestedOpenDialog>();
    dialog->Options = c.options;
    dialog->InitialDir = dir.path();
    // "before" shows whether a failed run leaves FileName unchanged.
    dialog->FileName = "before";
    int boxes = 0;
    // The scripted result is Rejected. The cases where Execute returns true come from the dialog's
    // own Save or Open button accepting it inside this callback.
    user.answerModal(QDialog::Rejected, [&](QDialog& d) {
      auto* edit = d.findChild<QLineEdit*>("fileNameEdit");
      ASSERT_NE(edit, nullptr);
      edit->setText(c.name);
      // Answers the dialog's own question box while it waits for the user.
      QTimer answerer;
      // ok->click() does not return while the question box runs modally. This timer is started
      // beforehand so it can find the visible box every 5 ms, count it and answer it, or reject it
      // when the answer button is absent.
      answerer.setInterval(5);
      QObject::connect(&answerer, &QTimer::timeout, [&] {
        for (QMessageBox* box : d.findChildren<QMessageBox*>()) {
          if (!box->isVisible()) continue;
          ++boxes;
          EXPECT_TRUE(box->text().contains(c.name)) << box->text().toStdString();
          if (QAbstractButton* button = box->button(c.answer))
            button->click();
          else
            box->reject();
        }
      });
      answerer.start();
      auto* buttons = d.findChild<QDialogButtonBox*>("buttonBox");
      ASSERT_NE(buttons, nullptr);
      QPushButton* ok = buttons->button(c.save ? QDialogButtonBox::Save : QDialogButtonBox::Open);
      ASSERT_NE(ok, nullptr);
      // If the button is disabled, nothing is clicked and the run ends with the scripted Rejected.
      if (ok->isEnabled()) ok->click();
    });
    EXPECT_EQ(dialog->Execute(), c.chosen);
    EXPECT_EQ(boxes, c.boxes);
    // FileName changes only on success, to the full path of the typed name.
    EXPECT_EQ(dialog->FileName, c.chosen ? file(c.name) : QString("before"));
  }
}

// The template band is destroyed before the results are copied over. Inside OnNCDestroy, the name,
// files, filter index and extension flag are still the values from before the run.
TEST_F(NestedDialogRun, TemplateWindowGoesBeforeTheResultsAreTakenOver) {
  TNestedSaveDialog dialog;
  dialog.TemplateName = "TEST_SAVE_TEMPLATE";
  dialog.Filter = "A|*.a|B|*.b";
  dialog.FilterIndex = 1;
  dialog.FileName = "before.a";
  dialog.DefaultExt = "a";
  bool destroyed = false;
  dialog.OnNCDestroy = [&](QObject*, QWidget*, const TOpenNotify&, QWidget*) {
    destroyed = true;
    EXPECT_EQ(dialog.FileName, "before.a");
    EXPECT_TRUE(dialog.Files().isEmpty());
    EXPECT_EQ(dialog.FilterIndex, 1);
    EXPECT_FALSE(dialog.Options & optionBit(ofExtensionDifferent));
  };
  user.answerModal(QDialog::Accepted, [&](QDialog& d) {
    auto& fd = static_cast<QFileDialog&>(d);
    fd.selectNameFilter("B (*.b)");
    fd.selectFile(file("after.b"));
    d.accept();
  });
  ASSERT_TRUE(dialog.Execute());
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(dialog.FileName, file("after.b"));
  EXPECT_EQ(dialog.Files(), QStringList{file("after.b")});
  // "B (*.b)" is the second filter, and .b differs from DefaultExt "a", which sets
  // ofExtensionDifferent.
  EXPECT_EQ(dialog.FilterIndex, 2);
  EXPECT_TRUE(dialog.Options & optionBit(ofExtensionDifferent));
}

// A template name that cannot be found fails Execute before any modal dialog is shown.
TEST_F(NestedDialogRun, MissingTemplateFailsWithoutShowing) {
  TNestedSaveDialog dialog;
  dialog.TemplateName = "NO_SUCH_TEMPLATE";
  EXPECT_FALSE(dialog.Execute());
  EXPECT_TRUE(user.modals().empty());
}

}  // namespace
}  // namespace controls::test
