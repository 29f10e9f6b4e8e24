// The main panel from creation to close: its settings file, the clean-up of working files, the
// close prompt, the hidden keys, dragging, volumes, companion buttons and the suite settings
// file, driven with scripted answers, a manual clock and the built-in devices.
#include <QAccessible>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "support/PanelFixture.h"
#include "app/ControlPanel.h"
#include "app/SelectDevice.h"
#include "app/Skyvane.h"
#include "app/TImage.h"
#include "app/splash.h"
#include "app/vmailmain.h"
#include "support/SessionProbe.h"
#include "audio/dbm/Tdbmeter.h"
#include "audio/mixer/TMixer.h"
#include "capture/capvideo/TCapVideo.h"
#include "controls/TSlider.h"
#include "controls/TTransparentButton.h"
#include "olvmixer/VirtualMixer.h"
#include "platform/ManualClock.h"
#include "platform/MessageWindow.h"
#include "platform/ProgramFolder.h"
#include "platform/RuntimeFolder.h"
#include "platform/ScreenCursors.h"
#include "platform/ScriptedInteraction.h"
#include "snapshot/snapdlg.h"
#include "ovvideo/DeviceSource.h"
#include "player/vmPlayer.h"
#include "waveio/SoundCard.h"
#include "waveio/SoundSystem.h"

namespace {

// Drives the main panel (app::TSKYVANE) through a GoogleTest fixture from creation to close,
// checking its settings file, the removal of working files, the close prompt, hidden keys,
// dragging, volumes, device choice, companion buttons, the suite settings file and what screen
// readers are told. Each test builds a panel through the fixture, usually shows it, then acts on
// it by direct handler calls or QTest events. It reads the results from the panel's public state,
// from the files left on disk and from the boxes, modals and beeps that the scripted user records.
// Table-driven tests loop over Case arrays under SCOPED_TRACE and build a fresh panel on each
// pass. The built-in camera is installed as the video source in SetUp and cleared in TearDown;
// tests that swap in other sources, sound cards or environment values put them back before they
// end.
void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write(bytes);
}

// Returns the whole file, or an empty array when it cannot be opened, so a missing settings file
// compares as empty instead of aborting the test.
QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Fixture for every test here: it installs the built-in camera as the video source and adds
// helpers for the two settings paths and for creating, showing and settling the panel. The panel,
// the scripted user, the clock and the temporary root used below are not declared in this class.
class Panel : public testsupport::PanelFixture {
 protected:
  void SetUp() override {
    PanelFixture::SetUp();
    // The first show turns live video on: a camera of 360x240 suggests no size class, so the
    // stored one stays (a 320x240 camera would turn a small panel big, 176x144 a big one small).
    camera.testPattern().size = QSize(360, 240);
    // Installed after the size is set, so the first show already sees a 360x240 pattern.
    ovvideo::setDeviceSource(&camera);
  }
  void TearDown() override {
    PanelFixture::TearDown();
    // Cleared only after the base tear-down, so whatever the base still closes finds the camera
    // installed.
    ovvideo::setDeviceSource(nullptr);
  }

  // The panel's settings file sits in the program folder with an upper-case INI suffix;
  // programFolder() ends in a slash, so plain concatenation gives the path.
  QString iniPath() const { return programFolder() + QStringLiteral("Skyvane.INI"); }
  // The suite settings file lives under the root's config folder, apart from the program folder;
  // one case puts a copy in the program folder to show that copy is not read.
  QString configFile() const { return root.filePath(QStringLiteral("config/Olvenna.ini")); }

  // Builds the panel without showing it, so the work of the first show (live video, cursors,
  // clearing the file name) has not run yet.
  app::TSKYVANE& Create() { return CreatePanel(); }
  // Delivers what the capture library posted, without moving the clock.
  void Settle() {
    // Three passes let a message that is posted while another is handled be delivered too; the
    // manual clock stays put, so nothing that waits on it runs.
    for (int i = 0; i < 3; ++i) {
      platform::ProcessPostedMessages();
      QCoreApplication::processEvents();
    }
  }
  // Showing runs the panel's first show, which starts live video on the camera, so tests that read
  // controls or video state mostly start here.
  app::TSKYVANE& CreateAndShow() {
    Create();
    panel->show();
    return *panel;
  }

  // Built-in devices driven by the fixture's manual clock; its test pattern is the one camera the
  // panel finds in most tests.
  ovvideo::BuiltinDevices camera{clock};
};

// ---- Settings ----

TEST_F(Panel, FirstRunWritesEveryKeyInOrder) {
  // Closes through the close button, as a user does; the window manager's close is refused (see
  // the test further down).
  CreateAndShow().TransparentButton_CloseClick(panel.get());
  ASSERT_TRUE(panel->FormCloseDone());
  // Quality 68 and frame rate 15 are the defaults the other cases also expect; Path is the program
  // folder without its trailing slash, and the keys must appear in exactly this order.
  const QString expected =
      QStringLiteral(
          "[Vpanel]\nPath=%1\nRecordTimeLimit=0\n\n"
          "[VideoFormat]\nPanel_352x288=0\n\n"
          "[VideoSetup]\nCompressQuality=68\nVdoSize=0\nFrameRate=15\nDeviceName=\n"
          "DeviceId=\nMailClient=0\nShowSetup=1\nRecordExe=1\n")
          // The built-in stand-in camera runs, but the user never chose it: none is kept.
          .arg(root.path() + QStringLiteral("/prog"));
  EXPECT_EQ(QString::fromUtf8(ReadFile(iniPath())), expected);
  // A first run with only the built-in camera asks and reports nothing.
  EXPECT_TRUE(user.boxes().empty());
}

TEST_F(Panel, SettingsAreReadIntoTheControlsAndWrittenBack) {
  // One settings file per case: the values expected in the controls after the first show, and one
  // whole line expected in the file after the close.
  struct Case {
    const char* name;
    const char* ini;  // lines of the settings file before the start
    int quality, frameRate, vdoSize;
    bool showSetup, recordExe;
    int timeLimit;
    const char* deviceName;
    const char* writtenLine;  // a line the file holds after the close
  } cases[] = {
      {"quality clamped", "[VideoSetup]\nCompressQuality=250\n", 100, 15, 0, true, true, 0, "",
       "CompressQuality=100"},
      {"quality 60, the design value", "[VideoSetup]\nCompressQuality=60\n", 60, 15, 0, true, true,
       0, "", "CompressQuality=60"},
      {"frame rate 0", "[VideoSetup]\nFrameRate=0\n", 68, 1, 0, true, true, 0, "", "FrameRate=1"},
      {"size class in hex", "[VideoSetup]\nVdoSize=0x1\n", 68, 15, 1, true, true, 0, "",
       "VdoSize=1"},
      {"unknown size class", "[VideoSetup]\nVdoSize=9\n", 68, 15, 0, true, true, 0, "",
       "VdoSize=0"},
      {"show setup yes", "[VideoSetup]\nShowSetup=yes\n", 68, 15, 0, true, true, 0, "",
       "ShowSetup=1"},
      {"show setup 0", "[VideoSetup]\nShowSetup=0\n", 68, 15, 0, false, true, 0, "", "ShowSetup=0"},
      {"time limit", "[Vpanel]\nRecordTimeLimit=5\n", 68, 15, 0, true, true, 5, "",
       "RecordTimeLimit=5"},
      {"AVI recording", "[VideoSetup]\nRecordExe=0\n", 68, 15, 0, true, false, 0, "",
       "RecordExe=0"},
      // A camera that is gone is not written back: the stand-in runs and is not kept either.
      {"gone camera forgotten", "[VideoSetup]\nDeviceName=Cam X\n", 68, 15, 0, true, true, 0, "",
       "DeviceName="},
      {"camera found by identity",
       "[VideoSetup]\nDeviceName=Cam Y\nDeviceId=builtin:test-pattern\n", 68, 15, 0, true, true, 0,
       ovvideo::TestPatternCamera::kName, "DeviceId=builtin:test-pattern"},
      {"foreign section kept", "[Other]\nKeep=me\n", 68, 15, 0, true, true, 0, "", "Keep=me"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from its own lines only; the file is removed at the end of the pass.
    WriteFile(iniPath(), c.ini);
    app::TSKYVANE& p = CreateAndShow();
    // Quality must agree in four places, the slider, the transport, the capture control and the
    // slider's percent hint: a stored 250 reads as 100 everywhere and shows as "100%".
    EXPECT_EQ(p.Slider_Quality->Value(), c.quality);
    EXPECT_EQ(p.transport.CompressionQuality, c.quality);
    EXPECT_EQ(p.CapVideo1->Quality(), static_cast<uint32_t>(c.quality));
    EXPECT_EQ(p.Slider_Quality->toolTip(), QString::number(c.quality) + u'%');
    // A stored frame rate of 0 is raised to 1 in the slider, its label and its hint alike.
    EXPECT_EQ(p.Slider_FrameRate->Value(), c.frameRate);
    EXPECT_EQ(p.Label_FrameRate->text(), QString::number(c.frameRate));
    EXPECT_EQ(p.Slider_FrameRate->toolTip(), QString::number(c.frameRate));
    // VdoSize=0x1 is read as a hex number giving 1, while an unknown class such as 9 falls back to
    // 0.
    EXPECT_EQ(p.shell.VdoSize, c.vdoSize);
    EXPECT_EQ(p.mail.ShowSetup, c.showSetup);
    EXPECT_EQ(p.transport.RecordAsExe, c.recordExe);
    // The two recording radio buttons are exclusive, and the quality slider is usable only when
    // recording to EXE.
    EXPECT_EQ(p.RecordExe->isChecked(), c.recordExe);
    EXPECT_EQ(p.RecordAvi->isChecked(), !c.recordExe);
    EXPECT_EQ(p.Slider_Quality->isEnabled(), c.recordExe);
    // RecordTimeLimit is kept as a float; 5 in the file compares as 5.0.
    EXPECT_EQ(p.transport.RecordTimeLimit, static_cast<float>(c.timeLimit));
    EXPECT_EQ(p.shell.DeviceName, QString::fromUtf8(c.deviceName));
    p.TransparentButton_CloseClick(&p);
    ASSERT_TRUE(p.FormCloseDone());
    // The written line is matched whole after splitting on newlines, so "CompressQuality=100" is
    // not satisfied by a longer value, and the foreign [Other] section must survive the rewrite.
    const QString written = QString::fromUtf8(ReadFile(iniPath()));
    EXPECT_TRUE(written.split(u'\n').contains(QString::fromLatin1(c.writtenLine)))
        << written.toStdString();
    // Every pass must also write Path with the program folder, whatever the case changed.
    EXPECT_TRUE(
        written.contains(QStringLiteral("Path=") + root.path() + QStringLiteral("/prog\n")));
    // Removed so the next case starts from its own file alone.
    QFile::remove(iniPath());
  }
  // Only the configured camera that is not installed is reported, with the one used instead.
  ASSERT_EQ(user.boxes().size(), 1u);
  // Only the gone-camera case reports; in the identity case DeviceId finds the test pattern
  // although the stored name is wrong, and the name becomes kName.
  EXPECT_EQ(
      user.boxes()[0].text,
      QStringLiteral("The video device \"Cam X\" could not be opened; \"%1\" is used instead.")
          .arg(QString::fromLatin1(ovvideo::TestPatternCamera::kName)));
}

TEST_F(Panel, SettingsPathAndFolderText) {
  // The settings path replaces the program's suffix with .INI, or adds it when there is none; the
  // dot in a folder name such as c.d is not taken for a suffix.
  EXPECT_EQ(platform::SettingsFileOf(QStringLiteral("/opt/c/Skyvane")),
            QStringLiteral("/opt/c/Skyvane.INI"));
  EXPECT_EQ(platform::SettingsFileOf(QStringLiteral("/opt/c/Panel.exe")),
            QStringLiteral("/opt/c/Panel.INI"));
  EXPECT_EQ(platform::SettingsFileOf(QStringLiteral("/opt/c.d/Skyvane")),
            QStringLiteral("/opt/c.d/Skyvane.INI"));
  // A trailing slash is dropped from the folder written as Path, except when the path is the root
  // alone.
  EXPECT_EQ(app::FolderForSettings(QStringLiteral("/opt/c/")), QStringLiteral("/opt/c"));
  EXPECT_EQ(app::FolderForSettings(QStringLiteral("/")), QStringLiteral("/"));
}

TEST_F(Panel, UnwritableSettingsAreReportedOnceEachWayAndTheCloseGoesOn) {
  // mkpath on the file's own path puts a folder there, so opening the settings file for writing
  // fails.
  ASSERT_TRUE(QDir().mkpath(iniPath()));  // the settings file's name taken by a folder
  // A working file, to show that clean-up still runs at the close after the failed write.
  WriteFile(programFolder() + QStringLiteral("ovAudio.dat"), "x");
  app::TSKYVANE& p = CreateAndShow();
  // The single box comes from the write at creation, which writes the program folder.
  ASSERT_EQ(user.boxes().size(), 1u);
  EXPECT_EQ(user.boxes()[0].text, QStringLiteral("Unable to write to ") + iniPath());
  EXPECT_EQ(user.boxes()[0].caption, QStringLiteral("Corvana Video Panel"));
  EXPECT_EQ(p.TransparentButton_Record->toolTip(), QStringLiteral("Record"));  // creation went on
  p.TransparentButton_CloseClick(&p);
  EXPECT_TRUE(p.FormCloseDone());
  // The close reports the same failure a second time, and still closes the mixer and removes the
  // working file.
  ASSERT_EQ(user.boxes().size(), 2u);
  EXPECT_EQ(user.boxes()[1].text, QStringLiteral("Unable to write to ") + iniPath());
  EXPECT_FALSE(p.Mixer1->MixerOpened());
  EXPECT_FALSE(QFile::exists(programFolder() + QStringLiteral("ovAudio.dat")));
}

TEST_F(Panel, ClosingWithoutQuestionsShowsNoBox) {
  // Same unwritable settings file, but the silent close must report nothing; clearing the records
  // first drops the box from creation.
  ASSERT_TRUE(QDir().mkpath(iniPath()));
  app::TSKYVANE& p = CreateAndShow();
  user.clearRecords();
  p.CloseWithoutQuestions();
  EXPECT_TRUE(p.FormCloseDone());
  EXPECT_TRUE(user.boxes().empty());
}

// ---- Clean-up ----

TEST_F(Panel, WorkingFilesGoFromTheProgramFolderOnly) {
  const QString elsewhere = root.filePath(QStringLiteral("home"));
  ASSERT_TRUE(QDir().mkpath(elsewhere));
  const QString attachments = root.filePath(QStringLiteral("mail"));
  ASSERT_TRUE(QDir().mkpath(attachments));
  // Names the close must delete from the program folder; kept holds near misses, such as an
  // underscore at the end instead of the start or an extra .bak suffix, which must survive.
  const QStringList working = {"a.tmp",   "ovAviFile.dat", "ovAudio.dat",  "ovAudio.wav",
                               "ovAudio", "_x.wav",        "ovAVIFile.avi"};
  const QStringList kept = {"notes.txt", "x_.wav", "ovAviFile.dat.bak"};
  // Every name exists in both folders with different contents, so a deletion by bare name relative
  // to the current folder would show up as a missing file there.
  for (const QString& name : working + kept) {
    WriteFile(programFolder() + name, "p");
    WriteFile(elsewhere + u'/' + name, "w");
  }
  WriteFile(attachments + QStringLiteral("/_m_1.exe"), "v");
  WriteFile(attachments + QStringLiteral("/_m_2.wav"), "s");
  WriteFile(attachments + QStringLiteral("/thumb.bmp"), "t");
  WriteFile(attachments + QStringLiteral("/other.exe"), "o");

  const QString before = QDir::currentPath();
  // The current folder is moved elsewhere so that clean-up which does not use the program folder's
  // full path hits the wrong copies.
  ASSERT_TRUE(QDir::setCurrent(elsewhere));
  app::TSKYVANE& p = CreateAndShow();
  // The attachment paths lie outside both folders; the three named in the panel's state must go,
  // while other.exe beside them must stay.
  p.mail.VideoAttachment = attachments + QStringLiteral("/_m_1.exe");
  p.mail.SoundAttachment = attachments + QStringLiteral("/_m_2.wav");
  p.snapshot.AlbumThumbnail = attachments + QStringLiteral("/thumb.bmp");
  p.TransparentButton_CloseClick(&p);
  // The current folder is restored before any assertion, so a failing ASSERT cannot leave the
  // process in the wrong folder.
  QDir::setCurrent(before);

  ASSERT_TRUE(p.FormCloseDone());
  for (const QString& name : working) {
    EXPECT_FALSE(QFile::exists(programFolder() + name)) << name.toStdString();
    EXPECT_TRUE(QFile::exists(elsewhere + u'/' + name)) << name.toStdString();
  }
  for (const QString& name : kept)
    EXPECT_TRUE(QFile::exists(programFolder() + name)) << name.toStdString();
  EXPECT_FALSE(QFile::exists(attachments + QStringLiteral("/_m_1.exe")));
  EXPECT_FALSE(QFile::exists(attachments + QStringLiteral("/_m_2.wav")));
  EXPECT_FALSE(QFile::exists(attachments + QStringLiteral("/thumb.bmp")));
  EXPECT_TRUE(QFile::exists(attachments + QStringLiteral("/other.exe")));
  // Deleting the attachment does not clear the state that named it.
  EXPECT_EQ(p.mail.VideoAttachment,
            attachments + QStringLiteral("/_m_1.exe"));  // the state keeps it
}

// Construction alone, without a show, removes a leftover ovAviFile.dat, and only the program
// folder's copy.
TEST_F(Panel, AnOldVideoDataFileGoesAtConstructionFromTheProgramFolderOnly) {
  const QString elsewhere = root.filePath(QStringLiteral("home"));
  ASSERT_TRUE(QDir().mkpath(elsewhere));
  WriteFile(programFolder() + QStringLiteral("ovAviFile.dat"), "p");
  WriteFile(elsewhere + QStringLiteral("/ovAviFile.dat"), "w");
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(elsewhere));
  Create();
  QDir::setCurrent(before);
  EXPECT_FALSE(QFile::exists(programFolder() + QStringLiteral("ovAviFile.dat")));
  EXPECT_TRUE(QFile::exists(elsewhere + QStringLiteral("/ovAviFile.dat")));
}

// ---- Close prompt ----

TEST_F(Panel, ClosePromptOnlyForAnUnsavedRecording) {
  struct Case {
    const char* name;
    bool openedFromFile, recordingSaved;
    // answer is the queued reply to the prompt; saveBox is the text of the box the save shows
    // after Yes.
    int answer;  // 0: no box expected
    bool closed;
    const char* saveBox;  // what the save shows after Yes (nothing is held to save); "" none
  } cases[] = {
      {"nothing recorded", false, true, 0, true, ""},
      {"opened from a file", true, false, 0, true, ""},
      {"unsaved, No", false, false, platform::IDNO, true, ""},
      {"unsaved, Cancel", false, false, platform::IDCANCEL, false, ""},
      {"unsaved, Yes, nothing saved", false, false, platform::IDYES, false,
       "Unable to save to a file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removed so the check for RecordExe= sees only this pass's write.
    QFile::remove(iniPath());
    app::TSKYVANE& p = CreateAndShow();
    // A recorded data file that the close deletes only when the panel really closes.
    WriteFile(programFolder() + QStringLiteral("ovAviFile.dat"), "recorded");
    p.transport.OpenedFromFile = c.openedFromFile;
    p.transport.RecordingSaved = c.recordingSaved;
    user.clearRecords();
    // Queues the answer for the single prompt; cases with 0 queue nothing, and allAnswersUsed at
    // the end proves each queued answer was taken.
    if (c.answer) user.answerBox(c.answer);
    p.TransparentButton_CloseClick(&p);
    // Expected boxes: the prompt when one is asked, plus the save failure; e.g. Yes with nothing
    // held gives two boxes and keeps the panel open.
    ASSERT_EQ(user.boxes().size(), (c.answer ? 1u : 0u) + (*c.saveBox ? 1u : 0u));
    // The save box, when one is expected, is always the second one, after the prompt.
    if (*c.saveBox) {
      EXPECT_EQ(user.boxes()[1].text, QString::fromLatin1(c.saveBox));
    }
    if (c.answer) {
      EXPECT_EQ(user.boxes()[0].text,
                QStringLiteral("Do you want to save before exiting video panel?"));
      EXPECT_EQ(user.boxes()[0].caption, QStringLiteral("Corvana Video Panel"));
      EXPECT_EQ(user.boxes()[0].buttons(), platform::MB_YESNOCANCEL);
      EXPECT_EQ(user.boxes()[0].icon(), platform::MB_ICONWARNING);
    }
    EXPECT_EQ(p.shell.CloseAccepted, c.closed);
    EXPECT_EQ(p.FormCloseDone(), c.closed);
    EXPECT_EQ(p.isVisible(), !c.closed);
    // The settings are written at the close (the program folder alone at creation).
    EXPECT_EQ(ReadFile(iniPath()).contains("RecordExe="), c.closed);
    EXPECT_EQ(QFile::exists(programFolder() + QStringLiteral("ovAviFile.dat")), !c.closed);
    EXPECT_TRUE(user.allAnswersUsed());
  }
}

TEST_F(Panel, TheWindowManagersCloseIsIgnoredAndFormCloseRunsOnce) {
  app::TSKYVANE& p = CreateAndShow();
  // close() returns false because the close event is refused; only the close button runs
  // FormClose.
  EXPECT_FALSE(p.close());
  EXPECT_FALSE(p.FormCloseDone());
  p.TransparentButton_CloseClick(&p);
  ASSERT_TRUE(p.FormCloseDone());
  // Removing the file before a second close request proves that request does no close work again.
  QFile::remove(iniPath());
  p.TransparentButton_CloseClick(&p);  // a second close request writes nothing again
  EXPECT_FALSE(QFile::exists(iniPath()));
}

TEST_F(Panel, ClosingEndsTheProgramWithAnotherWindowOpen) {
  app::TSKYVANE& p = CreateAndShow();
  WriteFile(programFolder() + QStringLiteral("Skyvane.hlp"), "<p>help</p>");
  p.TransparentButton_HelpClick(&p);  // a second window stays open
  // Closes from inside the event loop, once exec has started.
  QTimer::singleShot(0, &p, [&p] { p.TransparentButton_CloseClick(&p); });
  // Fallback exit with 3 after ten seconds, so a close that does not end the loop fails the check
  // below instead of hanging.
  QTimer::singleShot(10000, [] { QCoreApplication::exit(3); });  // the loop would run on
  // exec returns 0 only when closing the panel ends the application even though the help window is
  // still open.
  EXPECT_EQ(QCoreApplication::exec(), 0);
  EXPECT_TRUE(p.FormCloseDone());
}

// ---- Keys ----

TEST_F(Panel, HiddenKeysNeedAllThreeModifiers) {
  const Qt::KeyboardModifiers all = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;
  struct Case {
    const char* name;
    int key;
    Qt::KeyboardModifiers shift;
    // Expected beeps, overlay state and frame-rate label visibility after the single key.
    int beeps;
    bool overlayOn, frameRateShown;
  } cases[] = {
      {"K", 0x4B, all, 1, true, false},
      {"keypad +", 0x6B, all, 1, true, false},
      {"F", 0x46, all, 1, false, true},
      {"keypad 6", 0x66, all, 1, false, true},
      {"K without Shift", 0x4B, Qt::ControlModifier | Qt::AltModifier, 0, false, false},
      {"F without Ctrl", 0x46, Qt::AltModifier | Qt::ShiftModifier, 0, false, false},
      {"K without Alt", 0x4B, Qt::ControlModifier | Qt::ShiftModifier, 0, false, false},
      {"plain F", 0x46, Qt::NoModifier, 0, false, false},
      {"another key", 0x4C, all, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app::TSKYVANE& p = CreateAndShow();
    const int before = user.beeps();
    // Calls the key handler directly with the key code and modifiers the case gives.
    p.FormKeyDown(&p, c.key, c.shift);
    // One beep for each accepted toggle, none for a key that is refused.
    EXPECT_EQ(user.beeps() - before, c.beeps);
    EXPECT_EQ(p.shell.OverlayOn, c.overlayOn);
    EXPECT_EQ(p.Label_CaptureFrameRate->isVisible(), c.frameRateShown);
    // Without live video the overlay cannot be in force, so its label never shows.
    EXPECT_FALSE(p.Label_Overlay->isVisible());
  }
}

TEST_F(Panel, RealKeyPressesReachTheKeyHandlerAndToggle) {
  app::TSKYVANE& p = CreateAndShow();
  const Qt::KeyboardModifiers all = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;
  // Real key events through Qt; the second K turns the overlay off again.
  QTest::keyClick(&p, Qt::Key_K, all);
  EXPECT_TRUE(p.shell.OverlayOn);
  QTest::keyClick(&p, Qt::Key_K, all);
  EXPECT_FALSE(p.shell.OverlayOn);
  // Key_6 carrying the keypad modifier counts as the keypad 6 and shows the capture frame rate.
  QTest::keyClick(&p, Qt::Key_6, all | Qt::KeypadModifier);
  EXPECT_TRUE(p.Label_CaptureFrameRate->isVisible());
  QTest::keyClick(&p, Qt::Key_6, all);  // the digit row is not the keypad
  EXPECT_TRUE(p.Label_CaptureFrameRate->isVisible());
  // Three beeps: the two K presses and the keypad 6; the digit-row 6 neither beeps nor toggles.
  EXPECT_EQ(user.beeps(), 3);
}

// ---- Dragging ----

// A point of the panel where the skin picture itself is under the mouse.
QPoint FreePointOf(app::TSKYVANE& p) {
  // Scans from near the bottom-right corner in steps of 3 pixels, 2 pixels in from the edge, and
  // returns the first point whose topmost child is the skin picture.
  for (int y = p.height() - 2; y > 0; y -= 3)
    for (int x = p.width() - 2; x > 0; x -= 3)
      if (p.childAt(x, y) == p.Image_Main176) return {x, y};
  // (-1, -1) when no such point exists, which the caller's ASSERT_GE turns into a failure.
  return {-1, -1};
}

TEST_F(Panel, DraggingTheSkinPictureMovesTheWindowExceptWhileRecording) {
  for (bool recording : {false, true}) {
    SCOPED_TRACE(recording ? "recording" : "idle");
    app::TSKYVANE& p = CreateAndShow();
    // A known start position, so the expected move is exact.
    p.move(100, 100);
    p.transport.Recording = recording;
    const QPoint at = FreePointOf(p);
    ASSERT_GE(at.x(), 0);
    const QPoint start = p.pos();
    // Mouse events go to the picture itself, so the point is mapped into its coordinates.
    const QPoint local = p.Image_Main176->mapFrom(&p, at);
    QTest::mousePress(p.Image_Main176, Qt::LeftButton, {}, local);
    // A move of 20 by 15 with the button held; while recording the window must stay where it was.
    QTest::mouseMove(p.Image_Main176, local + QPoint(20, 15));
    QTest::mouseRelease(p.Image_Main176, Qt::LeftButton, {}, local + QPoint(20, 15));
    EXPECT_EQ(p.pos(), recording ? start : start + QPoint(20, 15));
    // The dragging state ends with the release in both cases.
    EXPECT_FALSE(p.shell.Dragging);
  }
}

// ---- Right click ----

TEST_F(Panel, ARightClickAnywhereShowsTheControllerOnlyInTheVgaLayout) {
  struct Case {
    const char* name;
    int vdoSize;
    // Case names call size class 2 VGA, 0 small and 1 big.
    const char* target;  // the control clicked; empty: the form itself
    bool shown;
  } cases[] = {
      {"VGA, on a button", 2, "TransparentButton_Record", true},
      {"VGA, on the meter", 2, "dbmeter1", true},
      {"VGA, on the form", 2, "", true},
      {"small layout", 0, "TransparentButton_Record", false},
      {"big layout", 1, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app::TSKYVANE& p = CreateAndShow();
    QWidget controller;
    // A plain widget stands in for the controller, so the test only checks whether the panel shows
    // it.
    p.Controler = &controller;
    p.shell.VdoSize = c.vdoSize;
    // An empty target clicks the form itself; named children are found by object name.
    QWidget* target = *c.target ? p.findChild<QWidget*>(QString::fromLatin1(c.target)) : &p;
    ASSERT_NE(target, nullptr);
    // The context menu event is sent straight to the target, so the check covers the target's own
    // handling, not the platform's routing.
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(2, 2),
                            target->mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(target, &click);
    EXPECT_EQ(controller.isVisible(), c.shown);
  }
}

// ---- Volumes ----

TEST_F(Panel, VolumesFollowTheMixerBothWays) {
  app::TSKYVANE& p = CreateAndShow();
  ASSERT_TRUE(p.Mixer1->MixerOpened());
  olvmixer::VirtualMixer& mixer = olvmixer::virtualMixer();
  // The microphone slider runs 0 to 31.
  EXPECT_EQ(p.Slider_Mic->Maximum(), 31);
  EXPECT_EQ(p.Slider_Mic->Value(), static_cast<int>(mixer.value(olvmixer::Fader::Mic)));
  EXPECT_EQ(p.Slider_Speaker->Value(), static_cast<int>(mixer.value(olvmixer::Fader::Speaker)));
  // The meter's green zone ends at a third of the 16-bit peak: 32767 / 3 gives 10922.
  EXPECT_EQ(p.dbmeter1->GreenMax(), 32767 / 3);

  // Changes made outside the panel reach the sliders later, hence QTRY_COMPARE, which keeps
  // processing events until the value matches or it times out.
  ASSERT_TRUE(mixer.setFromOutside(olvmixer::Fader::Mic, 7));
  ASSERT_TRUE(mixer.setFromOutside(olvmixer::Fader::Speaker, 9));
  QTRY_COMPARE(p.Slider_Mic->Value(), 7);
  QTRY_COMPARE(p.Slider_Speaker->Value(), 9);

  // Moving a slider writes straight to the mixer, with no waiting.
  p.Slider_Mic->setValue(12);
  p.Slider_Speaker->setValue(30);
  EXPECT_EQ(mixer.value(olvmixer::Fader::Mic), 12u);
  EXPECT_EQ(mixer.value(olvmixer::Fader::Speaker), 30u);
  EXPECT_TRUE(p.Slider_Mic->isEnabled());
}

TEST_F(Panel, AMixerThatDoesNotOpenDisablesBothSliders) {
  audio::TMixer other;
  // Opening another TMixer first takes the process's one mixer, so the panel's own open fails.
  ASSERT_TRUE(other.Open());  // the one mixer of the process is taken
  app::TSKYVANE& p = CreateAndShow();
  EXPECT_FALSE(p.Mixer1->MixerOpened());
  EXPECT_FALSE(p.Slider_Mic->isEnabled());
  EXPECT_FALSE(p.Slider_Speaker->isEnabled());
  // The panel is destroyed before the other mixer closes.
  panel.reset();
  other.Close();
}

// A sound card with a chosen number of devices that opens none of them.
class CountedSoundCard : public waveio::SoundCard {
 public:
  // Reports the device counts it is given but refuses every open with BadDeviceId.
  CountedSoundCard(uint32_t inputs, uint32_t outputs) : inputs_(inputs), outputs_(outputs) {}
  uint32_t outputDeviceCount() override { return outputs_; }
  uint32_t inputDeviceCount() override { return inputs_; }
  waveio::WaveResult openOutput(uint32_t, const waveio::PcmParameters&,
                                waveio::OutputStream::Played,
                                std::unique_ptr<waveio::OutputStream>&) override {
    return waveio::WaveResult::BadDeviceId;
  }
  waveio::WaveResult openInput(uint32_t, const waveio::PcmParameters&,
                               waveio::InputStream::Captured,
                               std::unique_ptr<waveio::InputStream>&) override {
    return waveio::WaveResult::BadDeviceId;
  }

 private:
  uint32_t inputs_, outputs_;
};

TEST_F(Panel, WithoutASoundDeviceTheAudioButtonAndVolumesAreOff) {
  struct Case {
    const char* name;
    uint32_t inputs, outputs;
    bool usable;
  } cases[] = {
      {"both", 1, 1, true},
      {"no input", 0, 1, false},
      {"no output", 2, 0, false},
      {"none", 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CountedSoundCard card(c.inputs, c.outputs);
    waveio::setSoundCard(&card);
    app::TSKYVANE& p = Create();
    // The audio button is pushed down before the first show, to prove the show both disables it
    // and raises it.
    p.TransparentButton_Audio->setDown(true);
    p.show();
    // This card opens no device, so the audio channel's open test refuses even "both".
    EXPECT_FALSE(p.TransparentButton_Audio->isEnabled());
    EXPECT_FALSE(p.TransparentButton_Audio->Down());
    // The volume sliders follow the device counts alone: both an input and an output are needed.
    EXPECT_EQ(p.Slider_Mic->isEnabled(), c.usable);
    EXPECT_EQ(p.Slider_Speaker->isEnabled(), c.usable);
    // The panel goes before the card is uninstalled, since the card lives only for this pass.
    panel.reset();
    waveio::setSoundCard(nullptr);
  }
}

// ---- Device choice ----

class DeviceChoice : public Panel {
 protected:
  void SetUp() override {
    Panel::SetUp();
    // With the fixture's source cleared, the panel uses the cameras CORVANA_DEVICES names; its old
    // value is saved to put back at tear-down.
    ovvideo::setDeviceSource(nullptr);  // the cameras CORVANA_DEVICES names
    savedDevices = qgetenv("CORVANA_DEVICES");
  }
  void TearDown() override {
    Panel::TearDown();
    qputenv("CORVANA_DEVICES", savedDevices);
  }
  void ChooseInDialog(int index) {
    // Queues the answer for the next modal: it selects the given index in the device combo and
    // presses OK, as a user would.
    user.answerModal(0, [index](QDialog& dialog) {
      auto& select = static_cast<app::TForm_SelectDevice&>(dialog);
      select.ComboBoxDevice->setCurrentIndex(index);
      select.OKClick();
    });
  }
  QByteArray savedDevices;
};

TEST_F(DeviceChoice, TwoCamerasAskOnceAndTheChoiceIsKept) {
  // Two built-in cameras, so the first start must ask which to use.
  qputenv("CORVANA_DEVICES", "builtin:2");
  ChooseInDialog(1);
  app::TSKYVANE& p = CreateAndShow();
  ASSERT_EQ(user.modals().size(), 1u);
  EXPECT_EQ(user.modals()[0].className, QStringLiteral("app::TForm_SelectDevice"));
  EXPECT_EQ(user.modals()[0].title, QStringLiteral("Select a video device to use for recording"));
  ASSERT_EQ(p.ComboBoxSource->count(), 2);
  EXPECT_EQ(p.shell.DeviceName, p.ComboBoxSource->itemText(1));
  const QString chosen = p.shell.DeviceName;
  p.TransparentButton_CloseClick(&p);
  EXPECT_TRUE(ReadFile(iniPath()).contains(("DeviceName=" + chosen + "\n").toUtf8()));

  // The second panel reads the stored name, so the modal count stays at 1.
  CreateAndShow();  // the next start asks nothing
  EXPECT_EQ(user.modals().size(), 1u);
  EXPECT_EQ(panel->shell.DeviceName, chosen);
  EXPECT_TRUE(user.allAnswersUsed());
}

TEST_F(DeviceChoice, EscapeLeavesTheNameEmptyAndTheNextStartAsksAgain) {
  qputenv("CORVANA_DEVICES", "builtin:2");
  // The dialog is closed without OK.
  user.answerModal(0);  // closed without OK
  app::TSKYVANE& p = CreateAndShow();
  ASSERT_EQ(user.modals().size(), 1u);
  EXPECT_TRUE(p.shell.DeviceName.isEmpty());
  // Live video runs on the first camera, but it was not chosen: none is stored.
  EXPECT_TRUE(p.transport.VideoOn);
  EXPECT_EQ(p.ComboBoxSource->currentIndex(), 0);
  p.TransparentButton_CloseClick(&p);
  // The camera that runs was not chosen, so an empty name is written and the next start asks
  // again.
  EXPECT_TRUE(ReadFile(iniPath()).contains("DeviceName=\n"));
  ChooseInDialog(0);
  CreateAndShow();
  // The second start asks again, and this time the first camera is chosen and kept.
  EXPECT_EQ(user.modals().size(), 2u);
  EXPECT_EQ(panel->shell.DeviceName, panel->ComboBoxSource->itemText(0));
}

TEST_F(DeviceChoice, OneCameraOrAStoredInstalledNameAsksNothing) {
  struct Case {
    const char* name;
    const char* devices;
    bool storeFirstName;
  } cases[] = {
      {"one camera", "builtin", false},
      {"stored name still installed", "builtin:2", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qputenv("CORVANA_DEVICES", c.devices);
    QFile::remove(iniPath());
    if (c.storeFirstName) {
      // A throwaway panel gives the first camera's name, which is then stored as if chosen on an
      // earlier run.
      Create();
      const QString first = panel->ComboBoxSource->itemText(0);
      panel.reset();
      WriteFile(iniPath(), ("[VideoSetup]\nDeviceName=" + first + "\n").toUtf8());
    }
    user.clearRecords();
    CreateAndShow();
    EXPECT_TRUE(user.modals().empty());
  }
}

// ---- Companions and the suite settings file ----

TEST_F(Panel, CompanionButtonsShowWhenTheProgramIsThere) {
  struct Case {
    const char* name;
    QStringList files;
    bool cardMaker, sendMail;
  } cases[] = {
      {"none", {}, false, false},
      {"both", {"Talwen.exe", "OvMail.exe"}, true, true},
      {"other case", {"talwen.EXE", "OVMAIL.exe"}, true, true},
      {"mail only", {"OvMail.exe"}, false, true},
      {"a folder of the name", {}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh program folder each pass, so no companion from an earlier case remains.
    QDir(programFolder()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(programFolder()));
    // Contents do not matter; only a file of the name has to exist.
    for (const QString& f : c.files) WriteFile(programFolder() + f, "#!");
    if (QByteArray(c.name) == "a folder of the name") {
      ASSERT_TRUE(QDir().mkpath(programFolder() + "Talwen.exe"));
    }
    app::TSKYVANE& p = Create();
    // Name case is ignored, and a folder with the name does not count; the album button stays
    // hidden in every case.
    EXPECT_EQ(!p.TransparentButton_CardMaker->isHidden(), c.cardMaker);
    EXPECT_EQ(!p.TransparentButton_SendMail->isHidden(), c.sendMail);
    EXPECT_TRUE(p.TransparentButton_Album->isHidden());
  }
}

TEST_F(Panel, SuiteSettingsChooseTheSnapshotButtonAndStayUntouched) {
  struct Case {
    const char* name;
    const char* text;  // nullptr: no file
    bool inProgramFolderOnly;
    bool enabled;
  } cases[] = {
      {"absent", nullptr, false, true},
      {"off", "[Function]\nSnapshot=0\n", false, false},
      {"not a number", "[Function]\nSnapshot=abc\n", false, true},
      {"upper-case names", "[FUNCTION]\nSNAPSHOT=0\n", false, false},
      {"only a program-folder copy", "[Function]\nSnapshot=0\n", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both copies are removed, so each case sees only the file it writes.
    QFile::remove(configFile());
    QFile::remove(programFolder() + QStringLiteral("Olvenna.ini"));
    if (c.text)
      WriteFile(
          c.inProgramFolderOnly ? programFolder() + QStringLiteral("Olvenna.ini") : configFile(),
          c.text);
    app::TSKYVANE& p = CreateAndShow();
    // A missing file or a value that is not a number leaves stills on; section and key names match
    // in any case; only the config folder's copy is read.
    EXPECT_EQ(p.snapshot.SnapshotEnabled, c.enabled);
    EXPECT_EQ(!p.TransparentButton_Snap->isHidden(), c.enabled);
    EXPECT_EQ(!p.TransparentButton_Snap_d->isHidden(), !c.enabled);
    p.TransparentButton_CloseClick(&p);
    // The close leaves the suite file byte for byte as written, and creates none where none was.
    if (c.text && !c.inProgramFolderOnly) {
      EXPECT_EQ(ReadFile(configFile()), QByteArray(c.text));
    } else {
      EXPECT_FALSE(QFile::exists(configFile()));
    }
  }
}

TEST_F(Panel, InVgaTheControllerKeepsTheRecordingKindAndStillsSwitchedOff) {
  struct Case {
    bool recordExe;
    bool snapshot;  // stills allowed by the suite settings
  } cases[] = {{true, true}, {false, true}, {true, false}, {false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "RecordExe=" << c.recordExe << " Snapshot=" << c.snapshot);
    QFile::remove(configFile());
    if (!c.snapshot) WriteFile(configFile(), "[Function]\nSnapshot=0\n");
    // VdoSize=2 puts the panel in the VGA layout, where the controller is used.
    WriteFile(iniPath(), QStringLiteral("[VideoSetup]\nVdoSize=2\nRecordExe=%1\n")
                             .arg(c.recordExe ? 1 : 0)
                             .toLatin1());
    app::TSKYVANE& p = Create();
    auto* controller = new app::TControler(p);
    p.Controler = controller;
    p.show();
    user.clearRecords();
    ASSERT_EQ(p.shell.VdoSize, 2);
    ASSERT_TRUE(p.transport.VideoOn);
    // The controller's quality slider and snapshot button must mirror the panel at each stage:
    // after the show, after a recording, and after video is turned off and on.
    auto expectTwins = [&](const char* when) {
      SCOPED_TRACE(when);
      EXPECT_EQ(controller->SliderQuality->isEnabled(), c.recordExe);
      EXPECT_EQ(controller->TransparentButtonSnapshot->isEnabled(), c.snapshot);
    };
    expectTwins("shown");
    p.TransparentButton_RecordClick(p.TransparentButton_Record);
    Settle();
    ASSERT_TRUE(p.transport.Recording);
    // The capture library reports the end of a recording by a posted message, so the close button
    // is enabled again only after Settle.
    p.TransparentButton_StopClick(p.TransparentButton_Stop);
    Settle();  // the capture library reports the end
    ASSERT_TRUE(p.TransparentButton_Close->isEnabled());
    expectTwins("after a recording");
    p.TransparentButton_VideoClick(p.TransparentButton_Video);
    p.TransparentButton_VideoClick(p.TransparentButton_Video);
    ASSERT_TRUE(p.transport.VideoOn);
    expectTwins("video on again");
    // The action itself: the still dialog comes only when stills are allowed.
    controller->TransparentButtonSnapshotClick(controller);
    EXPECT_EQ(user.modals().size(), c.snapshot ? 1u : 0u);
    // Destroys the panel before the next pass builds a new one.
    panel.reset();
  }
}

// ---- The form ----

// A control that shows a value is named by what it shows, so that a screen reader says the
// recording's time; its hint is its description; no control is named or described by its object
// name, on the panel, the controller or the dialogs the panel keeps.
TEST_F(Panel, ControlsSpeakWhatTheyShowAndNeverTheirObjectNames) {
  app::TSKYVANE& p = CreateAndShow();
  // 5 seconds shows as 00:00:05.
  p.ShowClock(5);
  struct Shown {
    QWidget* control;
    QString name, description;
  };
  const Shown shown[] = {
      {p.Label_Time, QStringLiteral("00:00:05"), QStringLiteral("Timecode indicator")},
      {p.Label_FrameRate, p.Label_FrameRate->text(), QStringLiteral("Frame rate")},
  };
  for (const Shown& s : shown) {
    SCOPED_TRACE(s.control->objectName().toStdString());
    const QAccessibleInterface* face = QAccessible::queryAccessibleInterface(s.control);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->text(QAccessible::Name), s.name);
    EXPECT_EQ(face->text(QAccessible::Description), s.description);
  }
  ASSERT_FALSE(p.Label_FrameRate->text().isEmpty());
  // 3 * 3600 + 25 * 60 + 7 = 12307 seconds shows as 03:25:07: hours, minutes and seconds take two
  // digits each.
  p.ShowClock(3 * 3600 + 25 * 60 + 7);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(p.Label_Time)->text(QAccessible::Name),
            QStringLiteral("03:25:07"));

  p.Controler = new app::TControler(p);  // as the start routine makes it, owned by the panel
  int looked = 0;
  // Every named child that has an accessible interface is checked, including the controller just
  // made.
  for (QWidget* control : p.findChildren<QWidget*>()) {
    const QString object = control->objectName();
    if (object.isEmpty()) continue;
    const QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
    if (!face) continue;
    ++looked;
    // A window says its title, which the controller's shares with its object name.
    if (!(control->isWindow() && control->windowTitle() == object)) {
      EXPECT_NE(face->text(QAccessible::Name), object);
    }
    EXPECT_NE(face->text(QAccessible::Description), object);
  }
  // More than 60 controls checked, so the loop cannot pass on a nearly empty set.
  EXPECT_GT(looked, 60);
}

TEST_F(Panel, ControlsCarryTheirHintsAndNames) {
  struct Case {
    const char* control;
    const char* hint;
  } cases[] = {
      {"dbmeter1", "Audio meter"},
      {"CapVideo1", "Video capture panel"},
      {"Slider_Mic", "Microphone volume control"},
      {"Image_Main176", "Click and drag to move the window"},
      {"Label_Time", "Timecode indicator"},
      {"TransparentButton_CardMaker", "Open Talwen"},
      {"TransparentButton_Close", "Exit"},
      {"TransparentButton_Min", "Minimize window"},
      {"TransparentButtonDisplay", "Video display settings"},
      {"ToAviPanel", "AVIPanel"},
      {"myPlayer", "Video playback panel"},
      {"TransparentButton_PinTitle", ""},
  };
  app::TSKYVANE& p = CreateAndShow();
  EXPECT_EQ(p.windowTitle(), QStringLiteral("Corvana"));
  // The panel opens at the design size.
  EXPECT_EQ(p.size(), QSize(app::kDesignWidth, app::kDesignHeight));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    auto* control = p.findChild<QWidget*>(QString::fromLatin1(c.control));
    ASSERT_NE(control, nullptr);
    // TransparentButton_PinTitle has an empty hint, so its description and name are empty too.
    EXPECT_EQ(control->toolTip(), QString::fromUtf8(c.hint));
    // The hint is the description; a control that shows a value (a label) is named by it.
    const QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->text(QAccessible::Description), QString::fromUtf8(c.hint));
    // A label is named by the text it shows; every other control by its hint.
    const auto* label = qobject_cast<QLabel*>(control);
    EXPECT_EQ(face->text(QAccessible::Name), label ? label->text() : QString::fromUtf8(c.hint));
  }
  EXPECT_FALSE(p.TransparentButton_Save->isEnabled());
  // Controls that show their own text are named by it, so that a screen reader (and a journey)
  // finds the snapshot dialog's "File" and "OK" as a user reads them, not by internal names.
  struct Spoken {
    QWidget* control;
    const char* name;
  };
  const Spoken spoken[] = {
      {p.Form_Snapdlg, "Snapshot"},
      {p.Form_Snapdlg->RadioGroup_To->item(0), "Clipboard"},
      {p.Form_Snapdlg->RadioGroup_To->item(1), "File"},
      {p.Form_Snapdlg->BitBtn_OK, "OK"},
      {p.Form_Snapdlg->BitBtn_Cancel, "Cancel"},
      {p.RecordExe, "Record EXE"},
      {p.RecordAvi, "Record AVI"},
      {p.Label_Overlay, "Overlay"},
  };
  for (const Spoken& s : spoken) {
    ASSERT_NE(s.control, nullptr) << s.name;
    const QAccessibleInterface* face = QAccessible::queryAccessibleInterface(s.control);
    ASSERT_NE(face, nullptr) << s.name;
    EXPECT_EQ(face->text(QAccessible::Name), QString::fromLatin1(s.name))
        << s.control->objectName().toStdString();
  }
  EXPECT_EQ(p.RecordExe->text(), QStringLiteral("Record EXE"));
  EXPECT_EQ(p.RecordAvi->text(), QStringLiteral("Record AVI"));
  EXPECT_EQ(p.Label_Overlay->text(), QStringLiteral("Overlay"));
  EXPECT_EQ(p.Label_Time->font().family(), QStringLiteral("Arial"));
  // The small picture, the player and the AVI panel start hidden.
  EXPECT_TRUE(p.TinyBmp->isHidden());
  EXPECT_TRUE(p.myPlayer->isHidden());
  EXPECT_TRUE(p.ToAviPanel->isHidden());
  EXPECT_EQ(p.Label_FileSize->text(), QStringLiteral("0.0 KB"));
  // Timer1 has a 10 interval but is not running after the first show.
  EXPECT_EQ(p.Timer1->interval(), 10u);
  EXPECT_FALSE(p.Timer1->enabled());
  EXPECT_EQ(p.Mixer1->MonitorInterval(), 100u);
  EXPECT_EQ(p.Mixer1->height(), 0);
  EXPECT_TRUE(p.CapVideo1->AllowVGA);
  EXPECT_EQ(p.ComboBoxSource->count(), 1);  // the built-in camera
  EXPECT_EQ(p.session.Kind(), session::MessageKind::None);
  EXPECT_EQ(p.transport.CompressionQuality, 68);
}

TEST_F(Panel, TheFirstShowRunsOnceAndTheBusyCursorEnds) {
  app::TSKYVANE& p = Create();
  // Creation puts a busy cursor on the panel and the skin picture, and the first show ends it.
  EXPECT_EQ(p.cursor().shape(), Qt::WaitCursor);
  EXPECT_EQ(p.Image_Main176->cursor().shape(), Qt::WaitCursor);
  platform::ScreenCursors& cursors = platform::ScreenCursors::instance();
  // -1 means no screen cursor is bound yet; the sliders get the drag cursor at creation, the skin
  // pictures the hand only at the first show.
  EXPECT_EQ(cursors.boundIndex(p.Image_Main176), -1);
  EXPECT_EQ(cursors.boundIndex(p.Slider_Mic), platform::kCursorDrag);
  EXPECT_EQ(cursors.boundIndex(p.TrackBar1), platform::kCursorDrag);
  p.show();
  EXPECT_TRUE(p.FormShowDone());
  EXPECT_NE(p.cursor().shape(), Qt::WaitCursor);
  EXPECT_EQ(cursors.boundIndex(p.Image_Main176), platform::kCursorHand);
  EXPECT_EQ(cursors.boundIndex(p.Image_MainSetup176), platform::kCursorHand);
  // Text set after the first show survives minimize, restore, hide and show, proving the
  // first-show work runs only once.
  p.Label_FileName->setText(QStringLiteral("kept.exe"));
  p.showMinimized();
  p.showNormal();
  p.hide();
  p.show();
  EXPECT_EQ(p.Label_FileName->text(), QStringLiteral("kept.exe"));  // the first show clears it
}

TEST_F(Panel, HelpNamesAMissingFileAndShowsAPresentOne) {
  app::TSKYVANE& p = CreateAndShow();
  p.TransparentButton_HelpClick(&p);
  ASSERT_EQ(user.boxes().size(), 1u);
  // The box names the full path of the help file that is missing.
  EXPECT_TRUE(user.boxes()[0].text.contains(programFolder() + QStringLiteral("Skyvane.hlp")));
  EXPECT_EQ(user.boxes()[0].icon(), platform::MB_ICONWARNING);
  WriteFile(programFolder() + QStringLiteral("Skyvane.hlp"), "<h1>Corvana help</h1>");
  p.TransparentButton_HelpClick(&p);
  // A present file opens a HelpWindow child and adds no box.
  EXPECT_EQ(user.boxes().size(), 1u);
  auto* help = p.findChild<QWidget*>(QStringLiteral("HelpWindow"));
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
}

TEST_F(Panel, TheSplashOwnsBoxesUntilTheFirstShowRemovesIt) {
  // The start routine sees this runtime folder; it is cleared right after the start returns.
  platform::SetRuntimeFolder(root.filePath(QStringLiteral("run")));
  ASSERT_TRUE(QDir(programFolder()).mkpath(QStringLiteral("Bmp")));
  // Only the splash picture is copied into Bmp, so the rest of the skin is missing and brings the
  // second box.
  ASSERT_TRUE(QFile::copy(QStringLiteral(CORVANA_PANEL_DIR "/Bmp/Splash_Dravik.bmp"),
                          programFolder() + QStringLiteral("Bmp/Splash_Dravik.bmp")));
  // A folder in place of the settings file brings a box during creation.
  ASSERT_TRUE(QDir().mkpath(iniPath()));  // a box at creation
  auto started =
      app::StartFirstInstance(app::ParseStartArguments({"Skyvane"}),
                              app::PanelSetup(programFolder() + QStringLiteral("Skyvane"), clock));
  platform::SetRuntimeFolder({});
  ASSERT_NE(started, nullptr);
  // The settings box, then the one that says the skin (all but the splash picture) is missing.
  ASSERT_EQ(user.boxes().size(), 2u);
  EXPECT_TRUE(user.boxes()[1].text.contains(programFolder() + QStringLiteral("Bmp/")))
      << user.boxes()[1].text.toStdString();
  // The boxes belonged to the splash (gone now), not to the panel.
  for (const auto& box : user.boxes()) {
    // Each box had an owner, and not the panel; the splash is gone after the first show, and the
    // panel then owns its own boxes.
    EXPECT_NE(box.owner, nullptr);
    EXPECT_NE(box.owner, started.get());
  }
  EXPECT_TRUE(started->FormShowDone());
  EXPECT_EQ(started->SplashForm(), nullptr);
  EXPECT_EQ(started->BoxOwner(), started.get());
}

}  // namespace
