// The panel's snapshot action on the real panel offscreen, with the built-in camera started
// directly, scripted answers and a manual clock: every destination and every failure, the live
// picture frozen while the dialog is up and running again at the frame-rate slider's value on
// every way out, older stills untouched, a second request while one runs ignored, the dialog's
// place and layout, and the shutter sound.
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <gtest/gtest.h>

#include "support/PanelFixture.h"
#include "StillTestTools.h"
#include "app/vmailmain.h"
#include "capture/capvideo/TCapVideo.h"
#include "controls/TSlider.h"
#include "controls/TTransparentButton.h"
#include "ovvideo/CaptureWindow.h"
#include "platform/ManualClock.h"
#include "platform/MessageWindow.h"
#include "platform/ScriptedInteraction.h"
#include "snapshot/snapdlg.h"
#include "waveio/SoundSystem.h"
#include "waveio/VirtualSoundCard.h"
#include "waveio/WavFile.h"

namespace {

using snapshot::TForm_Snapdlg;

using stilltest::ReadAll;

// ExpectReleased compares both the capture's rate and the component's reported rate with this
// value, so a release that puts back the component's 15 instead of the slider's 10 fails.
constexpr int kFrameRateOnSlider = 10;  // differs from the capture component's own 15
const QString kNotSaved = QStringLiteral("Unable to save snapshot to a file !");
const QString kJpegFailed = QStringLiteral("Can not convert Bitmap to JPEG format");

// Each test builds the panel through Create, scripts every dialog and message box ahead of the
// click through `user`, and checks the panel's state afterwards with ExpectReleased; table-driven
// tests reset `panel` at the end of each case.
class PanelSnapshot : public testsupport::PanelFixture {
 protected:
  // The snapshot folder is made before any case runs, so a still has somewhere to go unless a case
  // removes it on purpose.
  void SetUp() override {
    PanelFixture::SetUp();
    MakeFolders({"prog/Data/Snapshot"});
  }
  void TearDown() override {
    // Both null checks are needed because several tests reset `panel` at the end of each case, and
    // a failed Create may leave no capture component.
    if (panel && panel->CapVideo1) panel->CapVideo1->ShutDown();
    PanelFixture::TearDown();
    // Messages posted while the panel was being torn down are delivered here, so none is left
    // queued for the next test.
    platform::ProcessPostedMessages();
  }

  // There is no separator between the two parts, so programFolder() has to end with one; the other
  // paths built from it, such as "Skyvane.hlp" and "camera.wav", rely on the same thing.
  QString SnapshotFolder() const { return programFolder() + QStringLiteral("Data/Snapshot"); }
  // Out names a file directly in the test's root folder; the first test lists that folder for
  // *.bmp, *.jpg and *.JPG to catch stray outputs.
  QString Out(const QString& name) const { return root.filePath(name); }
  // Hidden files are listed as well, and the list is sorted by name, so a count of it catches
  // every file the action leaves in the snapshot folder.
  QStringList Stills() const {
    return QDir(SnapshotFolder())
        .entryList({QStringLiteral("*")}, QDir::Files | QDir::Hidden, QDir::Name);
  }

  // The panel with live video on, a picture taken, and the frame-rate slider away from the
  // capture component's rate.
  app::TSKYVANE& Create(int sizeClass = 0) {
    // The size class is stored on the panel and also passed to StartUp, so the panel and the
    // capture agree on it; the dialog-position test depends on this.
    CreatePanel();
    panel->shell.VdoSize = sizeClass;
    // The handle StartUp returns is kept in `capture`; the later checks for frozen state, frame
    // rate and current picture all go through it.
    capture = panel->CapVideo1->StartUp(1, sizeClass, nullptr, 0, nullptr);
    EXPECT_NE(capture, nullptr);
    // VideoOn is set by hand because the camera button's snapshot only acts while it is true; the
    // camera-button test turns it off again.
    panel->transport.VideoOn = true;
    panel->Slider_FrameRate->setValue(kFrameRateOnSlider);
    // The capture is advanced one tick before the panel is handed back.
    if (capture) capture->tick();
    return *panel;
  }

  // Answers the snapshot dialog: `destination` chosen, then OK (or Cancel), checking that the
  // live picture is frozen meanwhile.
  void AnswerDialog(bool ok, int destination) {
    // The callback runs while the snapshot dialog is modal: it picks the destination and records
    // whether the picture is frozen and the action busy at that moment. The dialog then ends with
    // the scripted result. The `capture &&` test keeps a failed StartUp from being dereferenced.
    user.answerModal(ok ? QDialog::Accepted : QDialog::Rejected,
                     [this, destination](QDialog& dialog) {
                       auto& snap = static_cast<TForm_Snapdlg&>(dialog);
                       snap.RadioGroup_To->setItemIndex(destination);
                       frozenWhileAsked = capture && capture->frozen();
                       busyWhileAsked = panel->snapshot.SnapshotBusy;
                     });
  }

  // The state every way out of the action leaves.
  void ExpectReleased() {
    // In a void helper, ASSERT returns only from the helper, so a missing capture skips the checks
    // below without stopping the test.
    ASSERT_NE(capture, nullptr);
    EXPECT_FALSE(capture->frozen());
    EXPECT_EQ(capture->frameRate(), kFrameRateOnSlider);
    EXPECT_EQ(panel->CapVideo1->FrameRate(), uint32_t(kFrameRateOnSlider));
    // The first test presses the Snap button down before the click, so this checks that the action
    // raises it again.
    EXPECT_FALSE(panel->TransparentButton_Snap->Down());
    EXPECT_FALSE(panel->snapshot.SnapshotBusy);
  }

  // The handle comes from Create. The two flags are written by AnswerDialog's callback while the
  // dialog is up and are read only after the click returns.
  HCAPWND capture = nullptr;
  bool frozenWhileAsked = false;
  bool busyWhileAsked = false;
};

TEST_F(PanelSnapshot, EveryDestinationAndEveryFailureEndsWithLiveVideoRunning) {
  // NotAsked queues no file-dialog answer, so an unexpected save dialog shows up in allAnswersUsed
  // and unexpectedCount. Cancelled and Chosen queue a cancel or a choice.
  enum class Save { NotAsked, Cancelled, Chosen };
  // SameBytes expects a byte-for-byte copy of the still. Jpeg expects a file that decodes close to
  // the still.
  enum class Target { None, SameBytes, Jpeg };
  struct Case {
    const char* name;
    bool ok;          // the snapshot dialog ends with OK
    int destination;  // 0 clipboard, 1 file
    Save save;
    const char* chosenName;  // below the test's folder
    // 1 is the bitmap filter and 2 is the JPEG filter, in the order the save dialog's filter
    // string lists them.
    int filterIndex;
    const char* target;  // the file expected, below the test's folder
    Target targetKind;
    const char* box;  // the one box shown, or none
    // The icon bits the box must carry; 0 means no icon.
    unsigned icon;
    // False for the cancelled dialog, the missing folder and the full disk. In those cases the
    // earlier pending still must be left as it was.
    bool stillWritten;
    bool removeSnapshotFolder = false;
    bool stillTooLarge = false;  // no file may grow as large as the still (a full disk)
  } cases[] = {
      {"cancelled", false, 0, Save::NotAsked, "", 1, "", Target::None, nullptr, 0, false},
      {"to the clipboard", true, 0, Save::NotAsked, "", 1, "", Target::None, nullptr, 0, true},
      {"to a file, save cancelled", true, 1, Save::Cancelled, "", 1, "", Target::None, nullptr, 0,
       true},
      {"to a BMP file", true, 1, Save::Chosen, "copy.bmp", 1, "copy.bmp", Target::SameBytes,
       nullptr, 0, true},
      {"to a BMP file, extension added", true, 1, Save::Chosen, "copy", 1, "copy.bmp",
       Target::SameBytes, nullptr, 0, true},
      {"to a JPEG file by the filter", true, 1, Save::Chosen, "snap", 2, "snap.jpg", Target::Jpeg,
       nullptr, 0, true},
      {"to a JPEG file by its typed name", true, 1, Save::Chosen, "snap.JPG", 1, "snap.JPG",
       Target::Jpeg, nullptr, 0, true},
      {"a BMP file in a missing folder", true, 1, Save::Chosen, "none/copy.bmp", 1, "",
       Target::None, "Unable to save snapshot to a file !", 0, true},
      {"a JPEG file in a missing folder", true, 1, Save::Chosen, "none/snap.jpg", 2, "",
       Target::None, "Can not convert Bitmap to JPEG format", platform::MB_ICONWARNING, true},
      {"no snapshot folder", true, 0, Save::NotAsked, "", 1, "", Target::None,
       "Unable to save snapshot to a file !", 0, false, true},
      {"the still cannot be written", true, 0, Save::NotAsked, "", 1, "", Target::None,
       "Unable to save snapshot to a file !", 0, false, false, true},
  };
  // The cases run in turn on a fresh panel. For example, "to a BMP file, extension added" types
  // "copy" with filter 1 and expects copy.bmp, while "by its typed name" keeps filter 1 but types
  // "snap.JPG" and still expects JPEG content under that exact name.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole program folder is wiped so stills from the previous case cannot be counted, and
    // outputs in the root are removed for the same reason.
    QDir(programFolder()).removeRecursively();
    for (const char* name : {"copy.bmp", "snap.jpg", "snap.JPG"})
      QFile::remove(Out(QString::fromLatin1(name)));
    // It has to be remade because the wipe above removed it along with the program folder.
    ASSERT_TRUE(QDir().mkpath(SnapshotFolder()));
    if (c.removeSnapshotFolder) {
      ASSERT_TRUE(QDir(SnapshotFolder()).removeRecursively());
    }
    QGuiApplication::clipboard()->clear();
    user.clearRecords();

    app::TSKYVANE& p = Create();
    // An earlier pending still with a known name: a case that writes nothing must leave both the
    // flag and the name unchanged.
    p.snapshot.SnapshotPending = true;  // an earlier still, waiting for a mail
    p.snapshot.SnapshotFile = QStringLiteral("/earlier/_sn1.bmp");
    p.TransparentButton_Snap->setDown(true);
    AnswerDialog(c.ok, c.destination);
    // Answers are queued in the order the action asks for them: the snapshot dialog first, then
    // the save dialog.
    if (c.save == Save::Cancelled) user.cancelFileDialog();
    if (c.save == Save::Chosen)
      user.chooseFile(Out(QString::fromLatin1(c.chosenName)), c.filterIndex);

    {
      // The size limit exists only inside these braces, so it covers the click but not the checks
      // that read files afterwards.
      std::optional<stilltest::FileSizeLimit> fullDisk;
      if (c.stillTooLarge) fullDisk.emplace(1000);
      p.TransparentButton_SnapClick(p.TransparentButton_Snap);
    }

    // The cancelled case is included: the picture is frozen and the action marked busy before the
    // dialog's answer is known.
    EXPECT_TRUE(frozenWhileAsked);
    EXPECT_TRUE(busyWhileAsked);
    ExpectReleased();
    EXPECT_TRUE(user.allAnswersUsed());
    EXPECT_EQ(user.unexpectedCount(), 0);
    if (c.box) {
      ASSERT_EQ(user.boxes().size(), 1u);
      EXPECT_EQ(user.boxes()[0].text, QString::fromLatin1(c.box));
      EXPECT_EQ(user.boxes()[0].caption, QStringLiteral("Corvana Video Panel"));
      EXPECT_EQ(user.boxes()[0].icon(), c.icon);
    } else {
      EXPECT_TRUE(user.boxes().empty());
    }

    // The still: one new file, pending for the next mail; nothing written or pending otherwise.
    const QStringList stills = c.removeSnapshotFolder ? QStringList() : Stills();
    if (!c.stillWritten) {
      EXPECT_TRUE(stills.isEmpty()) << stills.join(u' ').toStdString();
      EXPECT_TRUE(p.snapshot.SnapshotPending);
      EXPECT_EQ(p.snapshot.SnapshotFile, QStringLiteral("/earlier/_sn1.bmp"));
      // The still, clipboard and target checks below assume a still was written, so they are
      // skipped.
      continue;
    }
    ASSERT_EQ(stills.size(), 1) << stills.join(u' ').toStdString();
    // A still's name is "_sn" plus one to four uppercase hex digits plus ".bmp", for example
    // "_sn1F.bmp".
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^_sn[0-9A-F]{1,4}\\.bmp$")).match(stills[0]).hasMatch())
        << stills[0].toStdString();
    // SnapshotFile holds the full path, folder and name, not the name alone.
    EXPECT_EQ(p.snapshot.SnapshotFile, SnapshotFolder() + u'/' + stills[0]);
    EXPECT_TRUE(p.snapshot.SnapshotPending);
    const QImage still(p.snapshot.SnapshotFile);
    ASSERT_FALSE(still.isNull());
    // Both sides are converted to RGB32, so only the pixels count and not a difference in stored
    // format between the BMP and the live frame.
    EXPECT_EQ(still.convertToFormat(QImage::Format_RGB32),
              capture->currentPicture().convertToFormat(QImage::Format_RGB32))
        << "the still is the picture shown";

    // The clipboard was cleared before the case, so an image there can only have come from a
    // clipboard destination.
    if (c.destination == 0) {
      const QImage copied = QGuiApplication::clipboard()->image();
      EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32),
                still.convertToFormat(QImage::Format_RGB32));
    } else {
      EXPECT_TRUE(QGuiApplication::clipboard()->image().isNull());
    }
    const QString target = Out(QString::fromLatin1(c.target));
    switch (c.targetKind) {
      case Target::None:
        break;
      case Target::SameBytes:
        EXPECT_EQ(ReadAll(target), ReadAll(p.snapshot.SnapshotFile));
        break;
      case Target::Jpeg: {
        // The JPEG is decoded by the external djpeg rather than by the code under test. A PSNR of
        // at least 35 dB against the still is accepted, and the value is printed for each case.
        const QImage decoded = stilltest::DecodeWithDjpeg(target, root.path());
        ASSERT_FALSE(decoded.isNull());
        const double psnr = stilltest::Psnr(decoded, still);
        EXPECT_GE(psnr, 35.0);
        std::printf("%-34s PSNR %.1f dB\n", c.name, psnr);
        break;
      }
    }
    // The root must hold exactly the expected target, or no picture file at all, so a failed save
    // leaves nothing behind and a name that was extended leaves no second file.
    EXPECT_EQ(
        QDir(root.path()).entryList({"*.bmp", "*.jpg", "*.JPG"}, QDir::Files),
        c.targetKind == Target::None ? QStringList() : QStringList{QString::fromLatin1(c.target)});
    // The panel is destroyed before the next case's Create builds a new one.
    panel.reset();
  }
}

// The dialog asks before replacing the file it names; a name the action makes longer
// ("photo.png" saved as "photo.png.bmp") is asked about by the action, as Save asks.
TEST_F(PanelSnapshot, ANameMadeLongerIsAskedAboutBeforeAnExistingFileIsReplaced) {
  // Typing "photo.png" with filter 1 gives "photo.png.bmp", and with filter 2 gives
  // "photo.png.jpg". The action asks about these longer names itself, while a name typed in full,
  // such as "photo.bmp", is left to the dialog and brings no box here.
  struct Case {
    const char* name;
    const char* typed;
    int filterIndex;
    const char* target;
    bool targetExists;
    int answer;     // 0: no question expected
    bool replaced;  // the target holds the new picture afterwards
  } cases[] = {
      {"bitmap, kept", "photo.png", 1, "photo.png.bmp", true, platform::IDNO, false},
      {"bitmap, replaced", "photo.png", 1, "photo.png.bmp", true, platform::IDYES, true},
      {"JPEG, kept", "photo.png", 2, "photo.png.jpg", true, platform::IDNO, false},
      {"JPEG, replaced", "photo.png", 2, "photo.png.jpg", true, platform::IDYES, true},
      {"nothing there", "photo.png", 1, "photo.png.bmp", false, 0, true},
      {"the name the dialog asked about", "photo.bmp", 1, "photo.bmp", true, 0, true},
  };
  // These bytes are not an image, so QImage(target) loads only if the action has replaced the
  // file.
  const QByteArray before = "an older file of the user's";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString target = Out(QString::fromLatin1(c.target));
    QFile::remove(target);
    if (c.targetExists) {
      ASSERT_TRUE(stilltest::WriteAll(target, before));
    }
    user.clearRecords();
    app::TSKYVANE& p = Create();
    AnswerDialog(true, TForm_Snapdlg::ToFile);
    user.chooseFile(Out(QString::fromLatin1(c.typed)), c.filterIndex);
    // An answer is queued only when a question is expected; any other box is counted by
    // unexpectedCount.
    if (c.answer) user.answerBox(c.answer);
    p.TransparentButton_SnapClick(&p);

    EXPECT_TRUE(user.allAnswersUsed());
    EXPECT_EQ(user.unexpectedCount(), 0);
    ASSERT_EQ(user.fileDialogs().size(), 1u);
    if (c.answer) {
      // If the box count is wrong, the message shows the name the save dialog handed back, which
      // helps find the cause.
      ASSERT_EQ(user.boxes().size(), 1u) << user.fileDialogs()[0].answer->fileName.toStdString();
      // The path in the question uses native separators, so the expected text converts the target
      // the same way.
      EXPECT_EQ(user.boxes()[0].text,
                QDir::toNativeSeparators(target) +
                    QStringLiteral(" already exists.\nDo you want to replace it?"));
      EXPECT_EQ(user.boxes()[0].caption, QStringLiteral("Corvana Video Panel"));
      EXPECT_EQ(user.boxes()[0].buttons(), platform::MB_YESNO);
      EXPECT_EQ(user.boxes()[0].icon(), platform::MB_ICONWARNING);
    } else {
      EXPECT_TRUE(user.boxes().empty());
    }
    // A typed name that differs from the target must never be created, whether or not the user
    // replaced the target.
    if (qstrcmp(c.typed, c.target) != 0) {
      EXPECT_FALSE(QFile::exists(Out(QString::fromLatin1(c.typed))))
          << "nothing is written under the typed name";
    }
    if (c.replaced) {
      const QImage written(target);
      EXPECT_FALSE(written.isNull()) << "a picture now";
    } else {
      EXPECT_EQ(ReadAll(target), before);
    }
    EXPECT_TRUE(p.snapshot.SnapshotPending) << "the still waits for a mail in every case";
    ExpectReleased();
    panel.reset();
  }
}

// The cases share one panel and run in order, and each case's starting folder is the one saved to
// in the case before. Case 1 starts in the snapshot folder and is cancelled. Case 2 still starts
// there and saves to elsewhere/one.bmp. Case 3 starts in elsewhere and saves two.bmp in the root.
// Case 4 starts in the root.
TEST_F(PanelSnapshot, TheSaveDialogAsksForABitmapOrAJpegAndStartsInTheLastFolderUsed) {
  ASSERT_TRUE(QDir().mkpath(Out(QStringLiteral("elsewhere"))));
  app::TSKYVANE& p = Create();
  // A leftover file name from some other use of the dialog; the request's empty fileName below
  // shows that the action clears it.
  p.SaveDialog_SaveDIB.fileName = QStringLiteral("left from another use.exe");
  struct Case {
    const char* name;
    QString chosen;  // empty: cancelled
    QString startsIn;
  } cases[] = {
      {"first: the snapshot folder", {}, SnapshotFolder()},
      {"after a cancel, the snapshot folder still", Out(QStringLiteral("elsewhere/one.bmp")),
       SnapshotFolder()},
      {"the folder saved to last", Out(QStringLiteral("two.bmp")),
       Out(QStringLiteral("elsewhere"))},
      {"the folder saved to last, once more", {}, root.path()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    user.clearRecords();
    AnswerDialog(true, TForm_Snapdlg::ToFile);
    if (c.chosen.isEmpty()) {
      user.cancelFileDialog();
    } else {
      user.chooseFile(c.chosen, 1);
    }
    p.TransparentButton_SnapClick(&p);
    ASSERT_EQ(user.fileDialogs().size(), 1u);
    const platform::FileDialogRequest& asked = user.fileDialogs()[0].request;
    EXPECT_TRUE(user.fileDialogs()[0].save);
    EXPECT_EQ(asked.filter,
              QStringLiteral("Bitmap Files (*.bmp)|*.bmp|JPEG Files (*.jpg)|*.jpg||"));
    EXPECT_EQ(asked.defaultExt, QStringLiteral("bmp"));
    EXPECT_TRUE(asked.fileName.isEmpty());
    // Canonical paths are compared so that a trailing separator or a different spelling of the
    // same folder does not matter; every folder compared exists, so neither side is empty.
    EXPECT_EQ(QDir(asked.initialDir).canonicalPath(), QDir(c.startsIn).canonicalPath());
    if (!c.chosen.isEmpty()) {
      // Filter 1 makes a bitmap, so the chosen file must be a byte copy of the still.
      EXPECT_EQ(ReadAll(c.chosen), ReadAll(p.snapshot.SnapshotFile));
    }
  }
}

TEST_F(PanelSnapshot, SnapshotsAddStillsAndLeaveOlderOnesUntouched) {
  // Older stills of every number a short name can have in one hex digit, and a few more.
  QStringList older;
  // Values 0x1 to 0x1F give 31 names, _sn1.bmp to _sn1F.bmp: every single hex digit and the
  // two-digit names after them.
  for (int n = 1; n <= 0x1F; ++n)
    older << QStringLiteral("_sn%1.bmp").arg(QString::number(n, 16).toUpper());
  for (const QString& name : older)
    ASSERT_TRUE(stilltest::WriteAll(SnapshotFolder() + u'/' + name, "older " + name.toUtf8()));

  app::TSKYVANE& p = Create();
  QStringList made;
  for (int i = 0; i < 2; ++i) {
    // The clipboard destination is used, so no save dialog has to be scripted.
    AnswerDialog(true, 0);
    p.TransparentButton_SnapClick(&p);
    ASSERT_FALSE(p.snapshot.SnapshotFile.isEmpty());
    made << p.snapshot.SnapshotFile;
  }
  EXPECT_NE(made[0], made[1]);
  EXPECT_EQ(p.snapshot.SnapshotFile, made[1]);
  // 31 older stills plus 2 new ones gives 33, so neither snapshot overwrote an existing name.
  EXPECT_EQ(Stills().size(), older.size() + 2);
  for (const QString& name : older)
    EXPECT_EQ(ReadAll(SnapshotFolder() + u'/' + name), "older " + name.toUtf8());
  for (const QString& still : made) EXPECT_FALSE(QImage(still).isNull());
}

TEST_F(PanelSnapshot, ASecondRequestWhileOneRunsReturnsAtOnce) {
  app::TSKYVANE& p = Create();
  bool stillFrozenAfterSecond = false;
  size_t modalsDuringSecond = 0;
  // Both requests are made while the first dialog is still up and the action is busy. The first
  // dialog is recorded only once it ends (one record afterwards, none inside), so any nested
  // dialog would already have raised the count here.
  user.answerModal(QDialog::Rejected, [&](QDialog&) {
    // The controller's button and the camera's own snapshot button, while the dialog is up.
    p.TransparentButton_SnapClick(&p);
    p.CapVideo1Snapshot(&p);
    modalsDuringSecond = user.modals().size();
    stillFrozenAfterSecond = capture->frozen() && p.snapshot.SnapshotBusy;
  });
  p.TransparentButton_SnapClick(&p);
  EXPECT_TRUE(stillFrozenAfterSecond);
  EXPECT_EQ(modalsDuringSecond, 0u) << "no second dialog";
  EXPECT_EQ(user.modals().size(), 1u);
  EXPECT_EQ(user.unexpectedCount(), 0);
  ExpectReleased();
  // The dialog was rejected, so no still may be written.
  EXPECT_TRUE(Stills().isEmpty());
}

TEST_F(PanelSnapshot, TheCameraButtonTakesASnapshotOnlyWhileLiveVideoIsOn) {
  struct Case {
    const char* name;
    bool videoOn;
    size_t dialogs;
  } cases[] = {{"video off", false, 0}, {"video on", true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    user.clearRecords();
    app::TSKYVANE& p = Create();
    // VideoOn is changed after Create, which had turned it on; with it off, the camera's snapshot
    // must open no dialog and leave the capture at its own rate of 15.
    p.transport.VideoOn = c.videoOn;
    if (c.videoOn) AnswerDialog(false, 0);
    p.CapVideo1Snapshot(p.CapVideo1);
    EXPECT_EQ(user.modals().size(), c.dialogs);
    EXPECT_EQ(user.unexpectedCount(), 0);
    if (c.videoOn) {
      ExpectReleased();
    } else {
      EXPECT_FALSE(capture->frozen());
      EXPECT_EQ(capture->frameRate(), 15) << "left alone";
    }
    panel.reset();
  }
}

TEST_F(PanelSnapshot, TheDialogStandsAtTheAudioButtonOrInTheMiddleOfTheScreen) {
  // Size class 2 centres the dialog on the primary screen. The other classes put the dialog's
  // top-left corner at the audio button's global position. For example, a 1920x1080 screen and a
  // 200x120 dialog give (860, 480).
  for (int sizeClass : {0, 1, 2}) {
    SCOPED_TRACE(sizeClass);
    app::TSKYVANE& p = Create(sizeClass);
    // The panel is moved away from the origin, so a position taken in panel coordinates rather
    // than screen coordinates would fail the check.
    p.move(37, 53);
    QPoint shownAt;
    QSize shownSize;
    user.answerModal(QDialog::Rejected, [&](QDialog& dialog) {
      shownAt = dialog.frameGeometry().topLeft();
      shownSize = dialog.frameGeometry().size();
    });
    p.TransparentButton_SnapClick(&p);
    if (sizeClass == 2) {
      const QRect screen = QGuiApplication::primaryScreen()->geometry();
      EXPECT_EQ(shownAt, QPoint(screen.x() + (screen.width() - shownSize.width()) / 2,
                                screen.y() + (screen.height() - shownSize.height()) / 2));
    } else {
      EXPECT_EQ(shownAt, p.TransparentButton_Audio->mapToGlobal(QPoint(0, 0)));
    }
    panel.reset();
  }
}

TEST_F(PanelSnapshot, TheDialogIsMadeOnceAndKeepsTheDestination) {
  app::TSKYVANE& p = Create();
  TForm_Snapdlg* dialog = p.Form_Snapdlg;
  ASSERT_NE(dialog, nullptr);
  // The dialog already exists once the panel is built, and it starts on the clipboard.
  EXPECT_EQ(dialog->RadioGroup_To->ItemIndex(), TForm_Snapdlg::ToClipboard);

  int seenSecondTime = -1;
  // File is picked in a dialog that is then cancelled; the second showing must still show File, so
  // the choice outlives a cancel.
  AnswerDialog(false, TForm_Snapdlg::ToFile);
  p.TransparentButton_SnapClick(&p);
  user.answerModal(QDialog::Rejected, [&](QDialog& d) {
    seenSecondTime = static_cast<TForm_Snapdlg&>(d).RadioGroup_To->ItemIndex();
  });
  p.TransparentButton_SnapClick(&p);
  EXPECT_EQ(seenSecondTime, TForm_Snapdlg::ToFile);
  EXPECT_EQ(p.Form_Snapdlg, dialog);
  // Only one TForm_Snapdlg child exists, so showing the dialog twice did not create a second one.
  EXPECT_EQ(p.findChildren<TForm_Snapdlg*>().size(), 1);
  ASSERT_EQ(user.modals().size(), 2u);
  EXPECT_EQ(user.modals()[0].className, QStringLiteral("snapshot::TForm_Snapdlg"));
  EXPECT_EQ(user.modals()[0].title, QStringLiteral("Snapshot"));
}

TEST_F(PanelSnapshot, TheDialogsLayoutTextsAndFonts) {
  app::TSKYVANE& p = Create();
  TForm_Snapdlg& d = *p.Form_Snapdlg;
  const QRect group = d.RadioGroup_To->geometry();
  // The group sits 6 pixels from the corner. OK is 6 pixels to its right and 3 lower; Cancel and
  // Help each sit 17 pixels below the button above.
  EXPECT_EQ(group.topLeft(), QPoint(6, 6));
  const QRect ok = d.BitBtn_OK->geometry(), cancel = d.BitBtn_Cancel->geometry(),
              help = d.BitBtn_Help->geometry();
  EXPECT_EQ(ok.topLeft(), QPoint(group.x() + group.width() + 6, group.y() + 3));
  EXPECT_EQ(cancel.topLeft(), QPoint(ok.x(), ok.y() + ok.height() + 17));
  EXPECT_EQ(help.topLeft(), QPoint(ok.x(), cancel.y() + cancel.height() + 17));
  EXPECT_LE(help.bottom(), group.bottom()) << "the buttons fit beside the group";
  // The width adds 18 pixels, 6 on each side of the group and 6 between the group and the buttons;
  // the height adds 12, 6 above and 6 below.
  EXPECT_EQ(d.size(), QSize(group.width() + ok.width() + 18, group.height() + 12));
  EXPECT_EQ(d.minimumSize(), d.maximumSize()) << "not resizable";
  EXPECT_EQ(d.windowModality(), Qt::WindowModal) << "holds the panel, not the help window";

  EXPECT_EQ(d.windowTitle(), QStringLiteral("Snapshot"));
  EXPECT_EQ(d.RadioGroup_To->title(), QStringLiteral("To:"));
  ASSERT_EQ(d.RadioGroup_To->count(), 2);
  EXPECT_EQ(d.RadioGroup_To->item(0)->text(), QStringLiteral("Clipboard"));
  EXPECT_EQ(d.RadioGroup_To->item(1)->text(), QStringLiteral("File"));
  EXPECT_EQ(d.BitBtn_OK->text(), QStringLiteral("OK"));
  EXPECT_EQ(d.BitBtn_Cancel->text(), QStringLiteral("Cancel"));
  EXPECT_EQ(d.BitBtn_Help->text(), QStringLiteral("Help"));
  EXPECT_TRUE(d.BitBtn_OK->isDefault());
  EXPECT_EQ(d.font().family(), QStringLiteral("Arial"));
  for (QWidget* w : std::initializer_list<QWidget*>{d.RadioGroup_To, d.BitBtn_OK, d.BitBtn_Cancel,
                                                    d.BitBtn_Help}) {
    EXPECT_EQ(w->font().family(), QStringLiteral("Arial")) << w->objectName().toStdString();
    EXPECT_EQ(w->font().pointSize(), 10) << w->objectName().toStdString();
  }

  // A look at it (the picture is kept in the build folder).
  d.show();
  // CORVANA_BINARY_DIR is pasted into the literal, so the grab is written into the build folder.
  const QString png = QStringLiteral(CORVANA_BINARY_DIR "/snapshot_dialog.png");
  EXPECT_TRUE(d.grab().save(png));
  d.hide();
}

TEST_F(PanelSnapshot, TheDialogsButtonsEndItAndHelpOpensThePanelsHelp) {
  ASSERT_TRUE(QDir().mkpath(programFolder()));
  // The help file holds HTML, and the help window must show its "Contents" heading.
  ASSERT_TRUE(
      stilltest::WriteAll(programFolder() + QStringLiteral("Skyvane.hlp"), "<h1>Contents</h1>"));
  app::TSKYVANE& p = Create();
  struct Case {
    const char* name;
    // A pointer to a member, so the same callback clicks whichever button the case names.
    QPushButton* TForm_Snapdlg::*button;
    bool accepted;
  } cases[] = {{"OK", &TForm_Snapdlg::BitBtn_OK, true},
               {"Cancel", &TForm_Snapdlg::BitBtn_Cancel, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    user.clearRecords();
    // The scripted result is Rejected, but the click ends the dialog first, so SnapshotPending
    // follows the button pressed: true for OK and false for Cancel.
    user.answerModal(QDialog::Rejected, [&](QDialog& d) {
      auto& snap = static_cast<TForm_Snapdlg&>(d);
      snap.RadioGroup_To->setItemIndex(0);
      (snap.*c.button)->click();
    });
    p.TransparentButton_SnapClick(&p);
    EXPECT_EQ(p.snapshot.SnapshotPending, c.accepted);
    // The flag is cleared so that the Cancel case cannot pass on what the OK case left behind.
    p.snapshot.SnapshotPending = false;
  }

  user.answerModal(QDialog::Rejected,
                   [&](QDialog& d) { static_cast<TForm_Snapdlg&>(d).BitBtn_Help->click(); });
  p.TransparentButton_SnapClick(&p);
  auto* help = p.findChild<QTextBrowser*>(QStringLiteral("HelpWindow"));
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  EXPECT_TRUE(help->toPlainText().contains(QStringLiteral("Contents")));
  // Ending the dialog through Help also has to release the picture, the rate and the button.
  ExpectReleased();
}

TEST_F(PanelSnapshot, TheShutterSoundPlaysFromTheProgramFolderAndAMissingOneIsSilent) {
  ASSERT_TRUE(QDir().mkpath(programFolder()));
  // sox writes a quarter-second 1200 Hz sine at 11025 Hz, 16-bit mono, beside the program; it is
  // read back as the samples the card should play.
  ASSERT_EQ(
      stilltest::RunTool(QStringLiteral("sox"), {"-n", "-r", "11025", "-b", "16", "-c", "1",
                                                 programFolder() + QStringLiteral("camera.wav"),
                                                 "synth", "0.25", "sine", "1200", "vol", "0.4"}),
      QString());
  std::vector<int16_t> shutter;
  uint32_t rate = 0;
  ASSERT_TRUE(
      waveio::WavFile::readMono(programFolder() + QStringLiteral("camera.wav"), shutter, rate));

  struct Case {
    const char* name;
    bool present;
  } cases[] = {{"camera.wav beside the program", true}, {"no camera.wav", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases run in order, so the second case removes the file the first one used.
    if (!c.present) {
      ASSERT_TRUE(QFile::remove(programFolder() + QStringLiteral("camera.wav")));
    }
    user.clearRecords();
    waveio::VirtualSoundCard card(clock);
    waveio::setSoundCard(&card);
    {
      app::TSKYVANE& p = Create();
      // Recording starts only after Create, so only sound caused by the click is compared.
      card.setRecordOutput(true);
      bool playingWhileAsked = false;
      user.answerModal(QDialog::Rejected, [&](QDialog&) {
        playingWhileAsked = p.snapshot.Shutter && p.snapshot.Shutter->playing();
      });
      p.TransparentButton_SnapClick(&p);
      EXPECT_EQ(playingWhileAsked, c.present)
          << "the sound starts before the dialog and is not waited for";
      // 1000 ms covers the 0.25 s sound. settle and the posted messages let the card finish and
      // deliver its reports before the output is compared.
      clock.advance(1000);
      ASSERT_TRUE(card.settle());
      platform::ProcessPostedMessages();
      // Without camera.wav nothing is played and no box appears: a missing sound stays silent.
      EXPECT_EQ(card.recordedOutput(), c.present ? shutter : std::vector<int16_t>());
      EXPECT_TRUE(user.boxes().empty());
      // The capture is shut down before the panel is destroyed, as in TearDown, and all of this
      // happens while the card is still installed.
      p.CapVideo1->ShutDown();
      panel.reset();
      platform::ProcessPostedMessages();
    }
    // The card is uninstalled before it goes out of scope at the end of the loop body.
    waveio::setSoundCard(nullptr);
  }
}

}  // namespace
