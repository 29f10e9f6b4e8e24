// The real panel records, on the built-in camera and sound card and a manual clock: what each
// kind of recording leaves held, the clock and its time limit, a full disk in the capture
// library and in the sound recorder, a panel with no channel on, and the recording mode chosen
// at Record. What a recording leaves is read back with other programs (vmsg check, sox, ffprobe).
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <sys/resource.h>

#include "support/PanelFixture.h"
#include "MessageTestFiles.h"
#include "app/TImage.h"
#include "app/vmailmain.h"
#include "support/SessionProbe.h"
#include "audio/dbm/Tdbmeter.h"
#include "audio/mixer/TMixer.h"
#include "audio/arecoder/TAudeoRecorder.h"
#include "capture/capvideo/TCapVideo.h"
#include "controls/TSlider.h"
#include "controls/TTransparentButton.h"
#include "ovvideo/DeviceSource.h"
#include "platform/ManualClock.h"
#include "platform/MessageWindow.h"
#include "platform/ScriptedInteraction.h"
#include "platform/UserInteraction.h"
#include "waveio/SoundSystem.h"
#include "waveio/VirtualSoundCard.h"

namespace {

using messagetest::PanelFile;
using messagetest::Run;

// The three box texts these tests expect; each is compared as a whole string against what the
// panel showed, so any change of wording in the panel has to be made here too.
constexpr const char* kRecordFailed = "Recording failed.";
constexpr const char* kTimeLimit = "You have reached the maximum recording time.";
constexpr const char* kDiskFull = "Disk full. Cannot write to buffer.";

// A recording's length as another program reads it, in seconds (negative when unreadable).
double SoxSeconds(const QString& wav) {
  // sox --i -D prints the file's duration in seconds on standard output; a missing file or a
  // non-numeric line makes the result -1.
  const auto run = Run(QStringLiteral("sox"), {QStringLiteral("--i"), QStringLiteral("-D"), wav});
  bool ok = false;
  const double seconds = run.out.trimmed().toDouble(&ok);
  // Either a failed run or output that does not parse as a number gives -1, so a test's
  // EXPECT_NEAR fails clearly instead of matching a zero.
  return run.exitCode == 0 && ok ? seconds : -1;
}

// The same kind of reading as SoxSeconds, from the duration ffprobe finds in the container's
// format headers; a file whose headers lack a length gives no usable number and so -1.
double FfprobeSeconds(const QString& file) {
  const auto run = Run(
      QStringLiteral("ffprobe"),
      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
       QStringLiteral("format=duration"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), file});
  bool ok = false;
  const double seconds = run.out.trimmed().toDouble(&ok);
  return run.exitCode == 0 && ok ? seconds : -1;
}

// How long a file plays when another program decodes all of it, in seconds (negative when it
// decodes nothing).
double DecodedSeconds(const QString& file) {
  const auto run = Run(QStringLiteral("ffmpeg"),
                       {QStringLiteral("-nostdin"), QStringLiteral("-i"), file,
                        QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
  // ffmpeg writes its progress lines, each with a time=HH:MM:SS.ss field, to standard error while
  // it decodes into the null sink.
  const QRegularExpressionMatchIterator times =
      QRegularExpression(QStringLiteral("time=(\\d+):(\\d+):(\\d+\\.\\d+)")).globalMatch(run.err);
  double seconds = -1;
  // Only the last match counts, because progress times grow and the final line gives the total;
  // for example time=00:01:02.50 becomes 0*3600 + 1*60 + 2.5 = 62.5 seconds.
  for (QRegularExpressionMatchIterator it = times; it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    seconds = m.captured(1).toInt() * 3600 + m.captured(2).toInt() * 60 + m.captured(3).toDouble();
  }
  // A failed decode gives -1 even when some progress lines were printed; with no time= field at
  // all, seconds stays -1.
  return run.exitCode == 0 ? seconds : -1;
}

// What `vmsg check` says of a message: accepted, and its frame and sound byte counts.
struct Checked {
  // Stays false unless vmsg exits with 0; frames and soundBytes stay -1 unless the "ok (N frames,
  // M sound bytes)" line is found on standard output.
  bool accepted = false;
  int frames = -1;
  int soundBytes = -1;
  QString output;
};

// Runs the vmsg program shipped with the panel's test files on a saved message and collects both
// output streams, so a failed expectation can print why vmsg refused the message.
Checked VmsgCheck(const QString& message) {
  const auto run = Run(PanelFile("vmsg"), {QStringLiteral("check"), message});
  Checked c;
  c.output = run.out + run.err;
  c.accepted = run.exitCode == 0;
  // The counts are parsed from standard output only; an exit code of 0 without this line leaves
  // accepted true with both counts at -1.
  const QRegularExpressionMatch m =
      QRegularExpression(QStringLiteral("ok \\((\\d+) frames, (\\d+) sound bytes\\)"))
          .match(run.out);
  if (m.hasMatch()) {
    c.frames = m.captured(1).toInt();
    c.soundBytes = m.captured(2).toInt();
  }
  return c;
}

// Every test creates the real panel against the built-in camera and virtual sound card, both of
// which are driven by the fixture's manual clock, so recorded lengths follow clock.advance rather
// than wall time.
class PanelRecording : public testsupport::PanelFixture {
 protected:
  PanelRecording() : PanelFixture(1000) {}

  // The device source and sound card are installed before any test calls Show, because the panel
  // opens them as it is created and shown.
  void SetUp() override {
    PanelFixture::SetUp();
    // The default camera is 176x144; tests that need another size overwrite it before Show.
    devices.testPattern().size = QSize(176, 144);
    ovvideo::setDeviceSource(&devices);
    waveio::setSoundCard(&card);
    MakeFolders({"prog/Data/Video", "prog/Data/Audio", "prog/Data/Snapshot"});
    // The player stub sits in the program folder; AFailedAssemblyKeepsTheRecordingForAnotherSave
    // renames it to show that assembling a message needs it.
    ASSERT_TRUE(
        QFile::copy(PanelFile("_VExtract.exe"), programFolder() + QStringLiteral("_VExtract.exe")));
  }
  // The fixture is torn down first, and posted messages are delivered afterwards while the devices
  // are still installed; only then are the globals cleared, so nothing delivered late reaches a
  // null device.
  void TearDown() override {
    PanelFixture::TearDown();
    platform::ProcessPostedMessages();
    ovvideo::setDeviceSource(nullptr);
    waveio::setSoundCard(nullptr);
  }

  // Paths of the working files the panel writes under its program folder, such as
  // Data/Video/AfterVideoStop.exe or ovAVIFile.avi.
  QString working(const char* name) const { return programFolder() + QString::fromLatin1(name); }

  // The panel as the user finds it: created with these settings and shown (live video and
  // sound on).
  app::TSKYVANE& Show(const QByteArray& ini = QByteArray()) {
    // The settings are written before the panel exists, because the panel reads them as it is
    // created; an empty ini still writes the settings file.
    WriteSettings(ini);
    CreatePanel().show();
    return *panel;
  }

  // Moves the clock by `ms` in steps, letting the devices and the posted reports follow.
  void run(uint32_t ms, uint32_t step = 5) {
    // Advances in steps of `step` ms, with the last step cut to what remains: run(40, 10) makes
    // four steps of 10, and run(7, 5) makes a step of 5 and then one of 2.
    for (uint32_t done = 0; done < ms; done += step) {
      // After each step the sound card gets to deliver its buffers, and posted reports are
      // delivered, before the clock moves again, so timer and device callbacks come in the same
      // order as on a running clock.
      clock.advance(std::min(step, ms - done));
      card.settle();
      settle();
    }
  }
  // Delivers what is waiting without moving the clock.
  void settle() {
    // Repeated so that messages posted while earlier ones are being delivered are also delivered
    // within this call.
    for (int i = 0; i < 3; ++i) {
      platform::ProcessPostedMessages();
      QCoreApplication::processEvents();
    }
  }

  // Sets the channels as the user would with the two buttons.
  void channels(bool video, bool audio) {
    app::TSKYVANE& p = *panel;
    // The buttons toggle, so a button is clicked only when its channel differs from the wanted
    // state; clicking unconditionally would turn an already-correct channel off.
    if (p.transport.VideoOn != video) p.TransparentButton_VideoClick(p.TransparentButton_Video);
    if (p.transport.AudioOn != audio) p.TransparentButton_AudioClick(p.TransparentButton_Audio);
    // A click the panel refuses, for instance while recording or with a failed device, fails here;
    // being an ASSERT inside a helper, it returns only from channels, not from the test.
    ASSERT_EQ(p.transport.VideoOn, video);
    ASSERT_EQ(p.transport.AudioOn, audio);
  }

  // Record, `ms` of recording, Stop, and the end reported.
  void record(uint32_t ms) {
    app::TSKYVANE& p = *panel;
    // The Record click by itself does not start the clock: the capture library reports its start
    // by a posted message, which settle delivers, so the `ms` that follow line up with the time
    // shown in Label_Time.
    p.TransparentButton_RecordClick(p.TransparentButton_Record);
    settle();  // the library announces the start: the clock starts now
    run(ms);
    // Stop also reports its end by a posted message; the settle after it lets the panel take over
    // the finished recording before the test looks at it.
    p.TransparentButton_StopClick(p.TransparentButton_Stop);
    settle();
  }

  // Box texts joined with '|' are streamed after an EXPECT so that a failure prints every box that
  // was unexpectedly shown.
  QStringList boxTexts() const {
    QStringList texts;
    for (const auto& box : user.boxes()) texts << box.text;
    return texts;
  }

  // Both devices hold the fixture's clock, so they and the panel's timer advance together in
  // run().
  ovvideo::BuiltinDevices devices{clock};
  waveio::VirtualSoundCard card{clock};
};

// ---- The three kinds ----

TEST_F(PanelRecording, FiveSecondsOfEachKindEndHeldAsThatKind) {
  // The kind codes in the table are 1 for a message, 0 for an AVI file and 2 for sound only;
  // RecordExe=1 with video off still ends as sound only.
  struct Case {
    const char* name;
    const char* ini;
    bool video, audio;
    int kind;
  } cases[] = {
      {"message with sound", "[VideoSetup]\nRecordExe=1\n", true, true, 1},
      {"message without sound", "[VideoSetup]\nRecordExe=1\n", true, false, 1},
      {"AVI with sound", "[VideoSetup]\nRecordExe=0\n", true, true, 0},
      {"sound only", "[VideoSetup]\nRecordExe=1\n", false, true, 2},
  };
  // Every case creates its own panel and destroys it at the end, so the held recording and the
  // working files of one case do not carry over into the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app::TSKYVANE& p = Show(c.ini);
    channels(c.video, c.audio);
    // Earlier boxes, such as any shown while the panel was being created, are cleared so that the
    // empty-box check only covers the recording.
    user.clearRecords();
    record(5000);
    EXPECT_FALSE(p.transport.Recording);
    EXPECT_EQ(paneltest::KindCode(p.session.Kind()), c.kind);
    // Five seconds from the announced start at 1000 ms a second reads 00:00:05.
    EXPECT_EQ(p.Label_Time->text(), QStringLiteral("00:00:05"));
    EXPECT_TRUE(p.Label_FileSize->isVisible());
    EXPECT_FALSE(p.transport.RecordingSaved);
    EXPECT_TRUE(p.TransparentButton_Play->isEnabled());
    EXPECT_TRUE(p.TransparentButton_Record->isEnabled());
    EXPECT_FALSE(p.TransparentButton_Record->Down());
    EXPECT_FALSE(p.TransparentButton_Stop->isEnabled());
    EXPECT_TRUE(p.TransparentButton_Save->isEnabled());
    EXPECT_TRUE(p.TransparentButton_Close->isEnabled());
    EXPECT_TRUE(user.boxes().empty()) << boxTexts().join(u'|').toStdString();
    // The message is held in memory only: its path becomes the current file, but no file is
    // written there until a save.
    const QString assembled = working("Data/Video/AfterVideoStop.exe");
    EXPECT_FALSE(QFileInfo::exists(assembled));

    if (c.kind == 1) {
      ASSERT_TRUE(p.session.HeldBytes());
      EXPECT_EQ(p.session.CurrentFile(), assembled);
      EXPECT_TRUE(p.playback.PlayerReady);
      EXPECT_FALSE(p.playback.MediaContent);
      // The label gets the held size in whole kilobytes, rounded down by the shift: 20000 bytes >>
      // 10 gives 19.
      EXPECT_EQ(p.Label_FileSize->text(),
                app::TSKYVANE::SizeLabelText(p.session.HeldBytes()->size() >> 10));
      // Saved by the fixed-target save, the message is one another program accepts, and its
      // pictures and sound last as long as the clock ran.
      const QString saved = root.filePath(QStringLiteral("saved.exe"));
      p.SaveRecording(saved);
      const Checked check = VmsgCheck(saved);
      EXPECT_TRUE(check.accepted) << check.output.toStdString();
      // Five seconds at 15 pictures a second gives 75 frames, with 3 frames of slack for where the
      // clock steps fall.
      EXPECT_NEAR(check.frames, 5 * 15, 3) << check.output.toStdString();
      // 2239 sound bytes per second times five gives 11195, allowed to be off by half a second's
      // worth (1119 bytes); without sound exactly 0 is required.
      const int expectedSound = c.audio ? 5 * 2239 : 0;
      EXPECT_NEAR(check.soundBytes, expectedSound, c.audio ? 2239 / 2 : 0)
          << check.output.toStdString();
    } else if (c.kind == 0) {
      EXPECT_EQ(p.session.RecordedAvi(), working("ovAVIFile.avi"));
      EXPECT_EQ(p.session.CurrentFile(), working("ovAVIFile.avi"));
      EXPECT_TRUE(p.session.SoundFile().isEmpty());
      EXPECT_FALSE(p.session.HeldBytes());
      EXPECT_TRUE(p.playback.MediaOpen);
      EXPECT_TRUE(p.playback.MediaContent);
      // The AVI is read back from its own headers, and its length has to be within a quarter of a
      // second of the five clock seconds.
      EXPECT_NEAR(FfprobeSeconds(p.session.RecordedAvi()), 5.0, 0.25);
    } else {
      EXPECT_EQ(p.session.SoundFile(), working("ovAudio.wav"));
      EXPECT_TRUE(p.playback.MediaOpen);
      EXPECT_NEAR(SoxSeconds(p.session.SoundFile()), 5.0, 0.3);
      // For sound only, the label comes from the size of the file on disk rather than from a
      // buffer held in memory, again in whole kilobytes.
      EXPECT_EQ(p.Label_FileSize->text(), app::TSKYVANE::SizeLabelText(static_cast<double>(
                                              QFileInfo(p.session.SoundFile()).size() >> 10)));
      EXPECT_NEAR(p.playback.TrackLength, 5000, 300);
    }
    // Destroying the panel here lets the next case Show a new one with its own settings.
    panel.reset();
  }
}

// The recording mode is read when Record is pressed: switching to the other mode during or after
// the recording changes RecordAsExe but not how the finished recording is held.
TEST_F(PanelRecording, TheModeAtRecordDecidesHowTheRecordingEnds) {
  struct Case {
    const char* name;
    bool exeAtRecord;
    bool switchDuring;  // the other mode is chosen while recording, else after the end
    int kind;
  } cases[] = {
      {"message, AVI chosen while recording", true, true, 1},
      {"message, AVI chosen after the end", true, false, 1},
      {"AVI, message chosen while recording", false, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app::TSKYVANE& p =
        Show(c.exeAtRecord ? "[VideoSetup]\nRecordExe=1\n" : "[VideoSetup]\nRecordExe=0\n");
    user.clearRecords();
    p.TransparentButton_RecordClick(p.TransparentButton_Record);
    settle();
    run(1000);
    auto switchMode = [&] {
      if (c.exeAtRecord)
        p.RecordAviClick(p.RecordAvi);
      else
        p.RecordExeClick(p.RecordExe);
    };
    // A switch during the recording comes before Stop, and a switch after the end comes after the
    // end has been delivered, so both points in time are covered.
    if (c.switchDuring) switchMode();
    p.TransparentButton_StopClick(p.TransparentButton_Stop);
    settle();
    if (!c.switchDuring) switchMode();
    // The flag follows the last click, so it is the opposite of the mode the recording was made
    // in.
    EXPECT_EQ(p.transport.RecordAsExe, !c.exeAtRecord);
    EXPECT_EQ(paneltest::KindCode(p.session.Kind()), c.kind);
    EXPECT_TRUE(user.boxes().empty()) << boxTexts().join(u'|').toStdString();
    if (c.kind == 1) {
      ASSERT_TRUE(p.session.HeldBytes());
      EXPECT_TRUE(p.session.RecordedAvi().isEmpty());
      const QString saved = root.filePath(QStringLiteral("mode.exe"));
      p.SaveRecording(saved);
      EXPECT_TRUE(VmsgCheck(saved).accepted);
      QFile::remove(saved);
    } else {
      EXPECT_FALSE(p.session.HeldBytes());
      EXPECT_GT(FfprobeSeconds(p.session.RecordedAvi()), 0.5);
    }
    panel.reset();
  }
}

// The message held after Stop is the one Save writes; a new recording lets go of it at once, in
// the panel and in its player alike.
TEST_F(PanelRecording, TheHeldMessageIsTheSavedOneAndANewRecordingLetsGoOfIt) {
  app::TSKYVANE& p = Show("[VideoSetup]\nRecordExe=1\n");
  record(2000);
  ASSERT_EQ(p.session.Kind(), session::MessageKind::Message);
  ASSERT_TRUE(p.session.HeldBytes());
  const QString saved = root.filePath(QStringLiteral("held.exe"));
  p.SaveRecording(saved);
  QFile file(saved);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll() == *p.session.HeldBytes());

  // A weak pointer does not keep the bytes alive; it expires only when every owner, the session
  // and the panel's player alike, has let go of them.
  const std::weak_ptr<const QByteArray> first = p.session.HeldBytes();
  p.TransparentButton_RecordClick(p.TransparentButton_Record);
  settle();
  // Checked right after the new recording starts, before any clock time passes, so the old message
  // is released at Record and not later at Stop.
  EXPECT_TRUE(first.expired());
  run(1000);
  p.TransparentButton_StopClick(p.TransparentButton_Stop);
  settle();
  ASSERT_TRUE(p.session.HeldBytes());
  EXPECT_TRUE(p.playback.PlayerReady);
  EXPECT_TRUE(p.TransparentButton_Play->isEnabled());
}

// Stop ends recording at once but shows a wait cursor; the new recording is taken over only when
// the library's end report is delivered, and until then the clock keeps counting.
TEST_F(PanelRecording, AfterStopTheClockRunsWithTheHourglassUntilTheLibraryReportsTheEnd) {
  app::TSKYVANE& p = Show();
  p.TransparentButton_RecordClick(p.TransparentButton_Record);
  settle();
  run(3000);
  // Channel clicks are refused while recording.
  p.TransparentButton_VideoClick(p.TransparentButton_Video);
  p.TransparentButton_AudioClick(p.TransparentButton_Audio);
  EXPECT_TRUE(p.transport.VideoOn);
  EXPECT_TRUE(p.transport.AudioOn);
  EXPECT_TRUE(p.transport.Recording);

  // No settle follows Stop, so the end report is still waiting.
  p.TransparentButton_StopClick(p.TransparentButton_Stop);
  EXPECT_FALSE(p.transport.Recording);
  EXPECT_EQ(p.cursor().shape(), Qt::WaitCursor);
  EXPECT_FALSE(p.TransparentButton_Stop->isEnabled());
  EXPECT_FALSE(p.TransparentButton_Record->isEnabled());
  // Three seconds recorded plus two more on the clock reads 00:00:05: the clock keeps running
  // until the end is delivered, and no message is held yet.
  clock.advance(2000);  // the end has not been delivered yet
  EXPECT_EQ(p.Label_Time->text(), QStringLiteral("00:00:05"));
  EXPECT_EQ(p.session.Kind(), session::MessageKind::None);
  // Delivering the end gives the held message, restores the arrow cursor and stops Timer1, after
  // which further clock time no longer changes the label.
  settle();
  EXPECT_EQ(p.session.Kind(), session::MessageKind::Message);
  EXPECT_EQ(p.cursor().shape(), Qt::ArrowCursor);
  EXPECT_FALSE(p.Timer1->enabled());
  clock.advance(2000);
  EXPECT_EQ(p.Label_Time->text(), QStringLiteral("00:00:05"));
}

// ---- Clock and limit ----

TEST_F(PanelRecording, TheTimeLimitStopsAtTheFirstClockUpdateAfterItsMinutes) {
  // A limit of 0 or -1 in the settings file means no limit; 1 minute stops both a message and a
  // sound-only recording.
  struct Case {
    const char* name;
    int limit;  // minutes in the settings file
    bool video;
    bool stops;
    int kind;
  } cases[] = {
      {"0 is no limit", 0, true, false, 1},
      {"1 minute, message", 1, true, true, 1},
      {"1 minute, sound only", 1, false, true, 2},
      {"-1 is no limit", -1, true, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app::TSKYVANE& p =
        Show(QStringLiteral("[Vpanel]\nRecordTimeLimit=%1\n").arg(c.limit).toLatin1());
    // One picture a second keeps a minute-long recording small and fast to run.
    p.Slider_FrameRate->setValue(1);  // a long recording with few pictures
    channels(c.video, true);
    user.clearRecords();
    p.TransparentButton_RecordClick(p.TransparentButton_Record);
    settle();
    // Steps of 50 ms reach 59950 ms, then steps of 10 ms reach 59990 ms: still recording and
    // showing 00:00:59, just under the minute.
    run(59950, 50);
    run(40, 10);
    EXPECT_TRUE(p.transport.Recording);
    EXPECT_EQ(p.Label_Time->text(), QStringLiteral("00:00:59"));
    // Two more 10 ms steps reach 60010 ms; the first clock update past 60000 ms stops the
    // recording, so the stop falls within 10 ms of the limit.
    run(20, 10);
    EXPECT_EQ(p.transport.Recording, !c.stops);
    if (c.stops) {
      EXPECT_EQ(paneltest::KindCode(p.session.Kind()), c.kind);
      EXPECT_EQ(p.Label_Time->text(), QStringLiteral("00:01:00"));
      EXPECT_TRUE(p.recording.TimeLimitReached);
      ASSERT_EQ(boxTexts(), QStringList{QString::fromLatin1(kTimeLimit)});
      EXPECT_EQ(user.boxes()[0].icon(), platform::MB_ICONWARNING);
      EXPECT_EQ(user.boxes()[0].caption, QStringLiteral("Corvana Video Panel"));
      // The notice comes once the recording is held, not before.
      if (c.kind == 1) {
        EXPECT_TRUE(p.session.HeldBytes());
      }
      // Two more seconds leave the label at 00:01:00, which shows the clock stopped together with
      // the recording.
      run(2000, 50);
      EXPECT_EQ(p.Label_Time->text(), QStringLiteral("00:01:00"));  // the clock stopped with it
    } else {
      // Without a limit, 60000 + 15000 ms reads 00:01:15 and the recording goes on until Stop,
      // with no box shown at any point.
      run(15000, 50);
      EXPECT_TRUE(p.transport.Recording);
      EXPECT_EQ(p.Label_Time->text(), QStringLiteral("00:01:15"));
      EXPECT_TRUE(user.boxes().empty()) << boxTexts().join(u'|').toStdString();
      p.TransparentButton_StopClick(p.TransparentButton_Stop);
      settle();
      EXPECT_EQ(paneltest::KindCode(p.session.Kind()), c.kind);
      EXPECT_TRUE(user.boxes().empty()) << boxTexts().join(u'|').toStdString();
    }
    panel.reset();
  }
}

// The clock of a running recording without a time limit: however long it runs, it shows the
// time and never stops the recording.
TEST_F(PanelRecording, TheClockShowsHoursMinutesAndSeconds) {
  // Sound only, so no camera pictures are produced during the jumps of the clock's start below.
  app::TSKYVANE& p = Show();
  channels(false, true);
  p.TransparentButton_RecordClick(p.TransparentButton_Record);
  settle();
  ASSERT_TRUE(p.transport.Recording);
  ASSERT_TRUE(p.Timer1->enabled());
  struct Case {
    uint32_t elapsedMs;
    const char* shown;
  } cases[] = {{0, "00:00:00"},       {999, "00:00:00"},       {1000, "00:00:01"},
               {59999, "00:00:59"},   {60000, "00:01:00"},     {3599999, "00:59:59"},
               {3609000, "01:00:09"}, {360000000, "100:00:00"}};
  for (const Case& c : cases) {
    // The clock started that long ago (the tick counter wraps like the clock's).
    session::MessageSessionProbe(p.session).StartTick(clock.tickCount() - c.elapsedMs);
    p.UpdateRecordingClock();
    EXPECT_EQ(p.Label_Time->text(), QString::fromLatin1(c.shown)) << c.elapsedMs;
    // Cases: 999 ms still reads 00:00:00, since seconds are whole; 3609000 ms is 1 h 0 min 9 s;
    // and 360000000 ms is 100 hours, shown as 100:00:00, since hours are not cut to two digits.
    EXPECT_EQ(p.session.Clock().ElapsedMs(), c.elapsedMs);
    EXPECT_TRUE(p.transport.Recording) << "no limit stops it";
  }
  EXPECT_TRUE(p.Timer1->enabled());
  EXPECT_TRUE(user.boxes().empty()) << boxTexts().join(u'|').toStdString();
  p.TransparentButton_StopClick(p.TransparentButton_Stop);
  settle();
  EXPECT_FALSE(p.transport.Recording);
}

// ---- Failures ----

TEST_F(PanelRecording, AFullDiskInTheCaptureLibraryKeepsWhatWasRecorded) {
  // The budget is the number of bytes the capture library may write before it reports a full disk;
  // the AVI case has a larger budget, so that some whole records still fit.
  struct Case {
    const char* name;
    bool exe;
    bool audio;
    int64_t budget;  // bytes the working files may take
  } cases[] = {
      {"message with sound", true, true, 12000},
      {"message without sound", true, false, 12000},
      {"AVI with sound", false, true, 120000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app::TSKYVANE& p = Show(c.exe ? "[VideoSetup]\nRecordExe=1\n" : "[VideoSetup]\nRecordExe=0\n");
    channels(true, c.audio);
    ASSERT_TRUE(p.recording.CaptureHandle);
    // The budget is set on the live capture handle after Show and before Record; the ASSERT above
    // makes sure a handle exists.
    VdoSetDiskSpace(p.recording.CaptureHandle, c.budget);
    user.clearRecords();
    p.TransparentButton_RecordClick(p.TransparentButton_Record);
    settle();
    run(5000);
    EXPECT_FALSE(p.transport.Recording);
    // The full disk shows exactly one box and ends the recording by itself within the five clock
    // seconds.
    ASSERT_EQ(boxTexts(), QStringList{QString::fromLatin1(kDiskFull)});
    EXPECT_EQ(user.boxes()[0].icon(), platform::MB_ICONWARNING);
    // The whole records written before the disk filled up are held and play ...
    EXPECT_FALSE(p.transport.RecordingSaved);
    EXPECT_TRUE(p.TransparentButton_Play->isEnabled());
    EXPECT_TRUE(p.TransparentButton_Save->isEnabled());
    EXPECT_TRUE(p.TransparentButton_Record->isEnabled());
    EXPECT_FALSE(p.TransparentButton_Stop->isEnabled());
    if (!c.exe) {
      EXPECT_EQ(p.session.Kind(), session::MessageKind::Avi);
      EXPECT_EQ(p.session.RecordedAvi(), working("ovAVIFile.avi"));
      // Cut short, the AVI has no length in its headers; its pictures still decode.
      const double seconds = DecodedSeconds(p.session.RecordedAvi());
      EXPECT_GT(seconds, 0.0);
      EXPECT_LT(seconds, 5.0);
      EXPECT_TRUE(p.playback.MediaOpen);
      panel.reset();
      continue;
    }
    EXPECT_EQ(p.session.Kind(), session::MessageKind::Message);
    ASSERT_TRUE(p.session.HeldBytes());
    EXPECT_TRUE(p.playback.PlayerReady);
    // The message is built from the video data working file, which stays on disk so that the
    // recording can be saved again.
    EXPECT_TRUE(QFileInfo::exists(working("ovAviFile.dat")));
    EXPECT_EQ(p.session.VideoDataFile(), working("ovAviFile.dat"));
    // ... and can be saved elsewhere.
    const QString saved = root.filePath(QStringLiteral("full.exe"));
    p.SaveRecording(saved);
    const Checked check = VmsgCheck(saved);
    EXPECT_TRUE(check.accepted) << check.output.toStdString();
    EXPECT_GT(check.frames, 0);
    EXPECT_LT(check.frames, 5 * 15);
    QFile::remove(saved);
    panel.reset();
  }
}

// Without the player stub the assembly after Stop fails: the recording is kept as working files,
// the held bytes and the player are empty, and Save can still assemble it once the stub is back.
TEST_F(PanelRecording, AFailedAssemblyKeepsTheRecordingForAnotherSave) {
  app::TSKYVANE& p = Show("[VideoSetup]\nRecordExe=1\n");
  // The message cannot be assembled while the player stub is missing.
  ASSERT_TRUE(QFile::rename(working("_VExtract.exe"), working("stub.away")));
  user.clearRecords();
  record(2000);
  ASSERT_FALSE(user.boxes().empty());
  EXPECT_EQ(user.boxes().back().text, QString::fromLatin1(kRecordFailed));
  EXPECT_EQ(user.boxes().back().icon(), platform::MB_ICONWARNING);
  EXPECT_EQ(p.session.Kind(), session::MessageKind::Message);
  // The kind is still Message, but nothing is held in memory, which is why Play is disabled while
  // Save stays enabled.
  EXPECT_FALSE(p.session.HeldBytes());
  EXPECT_FALSE(p.playback.PlayerReady);
  EXPECT_FALSE(p.transport.RecordingSaved);  // the close prompt offers it
  EXPECT_TRUE(p.TransparentButton_Save->isEnabled());
  EXPECT_FALSE(p.TransparentButton_Play->isEnabled());
  EXPECT_TRUE(QFileInfo::exists(working("ovAviFile.dat")));
  EXPECT_TRUE(QFileInfo::exists(working("ovAudio.dat")));
  EXPECT_FALSE(QFileInfo::exists(working("Data/Video/AfterVideoStop.exe")));
  EXPECT_EQ(p.cursor().shape(), Qt::ArrowCursor);  // no hourglass left
  // With the stub back the same working files make the message.
  ASSERT_TRUE(QFile::rename(working("stub.away"), working("_VExtract.exe")));
  const QString saved = root.filePath(QStringLiteral("later.exe"));
  p.SaveRecording(saved);
  EXPECT_TRUE(VmsgCheck(saved).accepted);
}

// Writes in this process fail past `bytes` for as long as it lives, as on a full disk.
class FileSizeLimit {
 public:
  // SIGXFSZ is ignored first, because a write beyond RLIMIT_FSIZE would otherwise end the whole
  // test process; with the signal ignored the write fails and returns an error, the way it does on
  // a full disk.
  explicit FileSizeLimit(rlim_t bytes) {
    // The old handler and limit are kept so that the destructor can put both back.
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit limit = previous_;
    limit.rlim_cur = bytes;
    // Only the soft limit is lowered and the hard one is kept, so that the destructor can raise it
    // again; ok() reports whether setrlimit accepted it.
    ok_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  // The limit is lifted before the handler is restored, so no write made in between can raise the
  // signal.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }
  bool ok() const { return ok_; }

 private:
  rlimit previous_{};
  void (*previousHandler_)(int) = nullptr;
  bool ok_ = false;
};

// With only sound on, the recorder writes ovAudio.wav itself; a write that fails because of the
// size limit ends the recording and keeps the part already written.
TEST_F(PanelRecording, AFailedWriteStopsASoundRecordingAndKeepsWhatWasWritten) {
  app::TSKYVANE& p = Show();
  channels(false, true);
  user.clearRecords();
  p.TransparentButton_RecordClick(p.TransparentButton_Record);
  ASSERT_TRUE(p.transport.Recording);
  {
    // Room for the header and four buffers of sound (about a second).
    FileSizeLimit limit(48 + 4 * 520 + 100);
    ASSERT_TRUE(limit.ok());
    // The limit lives only in this block, so sox and the checks below run without it; child
    // processes would inherit a limit still in place.
    run(3000);
  }
  // The panel ends the recording the way Stop would, and shows the full-disk box once.
  EXPECT_FALSE(p.transport.Recording);  // stopped by itself, as Stop stops it
  ASSERT_EQ(boxTexts(), QStringList{QString::fromLatin1(kDiskFull)});
  EXPECT_EQ(user.boxes()[0].icon(), platform::MB_ICONWARNING);
  EXPECT_EQ(p.session.Kind(), session::MessageKind::Sound);
  EXPECT_FALSE(p.transport.RecordingSaved);
  EXPECT_TRUE(p.TransparentButton_Play->isEnabled());
  EXPECT_TRUE(p.TransparentButton_Record->isEnabled());
  EXPECT_TRUE(p.Label_FileSize->isVisible());
  const double seconds = SoxSeconds(p.session.SoundFile());
  // Four buffers: 4*520 = 2080, divided by 65 gives 32, times 320 gives 10240, and divided by
  // 11025 gives about 0.929 s, to within 0.01 s.
  EXPECT_NEAR(seconds, 4 * 520 / 65 * 320 / 11025.0, 0.01);
  EXPECT_TRUE(p.playback.MediaOpen);
  // A later Stop does nothing more.
  p.TransparentButton_StopClick(p.TransparentButton_Stop);
  // Stop after the recording has already ended shows no second box.
  EXPECT_EQ(user.boxes().size(), 1u);
}

// The built-in card whose input streams open but do not start, as with a device taken away
// between the two.
class InputStartRefusedCard : public waveio::SoundCard {
 public:
  // Wraps the fixture's card and passes every call through, except that a successfully opened
  // input stream is wrapped so that it never starts.
  explicit InputStartRefusedCard(waveio::SoundCard& card) : card_(card) {}
  uint32_t outputDeviceCount() override { return card_.outputDeviceCount(); }
  uint32_t inputDeviceCount() override { return card_.inputDeviceCount(); }
  waveio::WaveResult openOutput(uint32_t device, const waveio::PcmParameters& pcm,
                                waveio::OutputStream::Played played,
                                std::unique_ptr<waveio::OutputStream>& stream) override {
    return card_.openOutput(device, pcm, std::move(played), stream);
  }
  waveio::WaveResult openInput(uint32_t device, const waveio::PcmParameters& pcm,
                               waveio::InputStream::Captured captured,
                               std::unique_ptr<waveio::InputStream>& stream) override {
    std::unique_ptr<waveio::InputStream> opened;
    const waveio::WaveResult result = card_.openInput(device, pcm, std::move(captured), opened);
    // On a failed open the result is passed back and `stream` is left untouched; only an Ok open
    // gets the wrapper.
    if (result == waveio::WaveResult::Ok) stream = std::make_unique<Unstartable>(std::move(opened));
    return result;
  }

 private:
  // Owns the opened stream, so that stop, and its destruction when the wrapper is released, still
  // reach the real stream.
  class Unstartable : public waveio::InputStream {
   public:
    explicit Unstartable(std::unique_ptr<waveio::InputStream> opened)
        : opened_(std::move(opened)) {}
    // Reports that starting failed without starting the real stream, so no sound is ever captured.
    bool start() override { return false; }
    void stop() override { opened_->stop(); }

   private:
    std::unique_ptr<waveio::InputStream> opened_;
  };
  waveio::SoundCard& card_;
};

// An input that opens but does not start shows one failure box and leaves the panel as it was
// before Record: no clock, no recording, no file left; once the usual card is back, Record works
// again.
TEST_F(PanelRecording, ASoundRecordingThatDoesNotStartIsToldAndLeavesThePanelAsBefore) {
  app::TSKYVANE& p = Show();
  channels(false, true);
  InputStartRefusedCard refusing(card);
  waveio::setSoundCard(&refusing);
  // The guard puts the usual card back even if an ASSERT leaves the test early, because `refusing`
  // goes out of scope with the test while the panel is still alive.
  const auto usualCard = qScopeGuard([this] { waveio::setSoundCard(&card); });
  user.clearRecords();
  p.TransparentButton_RecordClick(p.TransparentButton_Record);
  settle();
  run(2000);
  ASSERT_EQ(boxTexts(), QStringList{QString::fromLatin1(kRecordFailed)});
  EXPECT_EQ(user.boxes()[0].icon(), platform::MB_ICONWARNING);
  EXPECT_FALSE(p.transport.Recording);
  EXPECT_FALSE(p.Timer1->enabled());
  EXPECT_EQ(p.Label_Time->text(), QStringLiteral("00:00:00")) << "no clock ran";
  EXPECT_FALSE(p.TransparentButton_Record->Down());
  EXPECT_TRUE(p.TransparentButton_Record->isEnabled());
  EXPECT_FALSE(p.TransparentButton_Stop->isEnabled());
  EXPECT_FALSE(p.TransparentButton_Play->isEnabled()) << "nothing was recorded to play";
  EXPECT_TRUE(p.TransparentButton_Open->isEnabled());
  EXPECT_TRUE(p.TransparentButton_Close->isEnabled());
  EXPECT_FALSE(p.AudeoRecorder1->Opened());
  EXPECT_FALSE(p.Mixer1->MonitorWaveIn());
  EXPECT_EQ(p.session.Kind(), session::MessageKind::None);
  EXPECT_TRUE(p.session.SoundFile().isEmpty());
  // No empty ovAudio.wav may be left behind after the failed start.
  EXPECT_FALSE(QFileInfo::exists(working("ovAudio.wav"))) << "no empty recording is left";

  // With the device back, Record records.
  waveio::setSoundCard(&card);
  user.clearRecords();
  record(3000);
  EXPECT_TRUE(user.boxes().empty()) << boxTexts().join(u'|').toStdString();
  EXPECT_EQ(p.session.Kind(), session::MessageKind::Sound);
  // Whole buffers of 520 bytes (0.23 s) reach the file.
  EXPECT_NEAR(SoxSeconds(p.session.SoundFile()), 3.0, 0.24);
}

TEST_F(PanelRecording, RecordWithNoChannelOnDoesNothing) {
  app::TSKYVANE& p = Show();
  channels(false, false);
  EXPECT_FALSE(p.TransparentButton_Record->isEnabled());
  user.clearRecords();
  p.TransparentButton_RecordClick(p.TransparentButton_Record);
  run(2000);
  EXPECT_FALSE(p.transport.Recording);
  EXPECT_FALSE(p.TransparentButton_Record->Down());
  EXPECT_TRUE(p.TransparentButton_Close->isEnabled());
  EXPECT_TRUE(p.TransparentButton_Open->isEnabled());
  EXPECT_EQ(p.session.Kind(), session::MessageKind::None);
  EXPECT_FALSE(p.Timer1->enabled());
  EXPECT_TRUE(user.boxes().empty());
  // Either channel on again makes Record available.
  p.TransparentButton_AudioClick(p.TransparentButton_Audio);
  EXPECT_TRUE(p.TransparentButton_Record->isEnabled());
}

// The built-in card, opening its input only a given number of times: the first open test
// (PCM) passes and the second (GSM 6.10) is refused, as on a card without the GSM driver.
class InputOpensCard : public waveio::SoundCard {
 public:
  // `inputs` replaces the card's input device count; `opens` is how many input opens pass before
  // the card starts refusing.
  InputOpensCard(waveio::SoundCard& card, uint32_t inputs, int opens)
      : card_(card), inputs_(inputs), opens_(opens) {}
  uint32_t outputDeviceCount() override { return card_.outputDeviceCount(); }
  uint32_t inputDeviceCount() override { return inputs_; }
  waveio::WaveResult openOutput(uint32_t device, const waveio::PcmParameters& pcm,
                                waveio::OutputStream::Played played,
                                std::unique_ptr<waveio::OutputStream>& stream) override {
    return card_.openOutput(device, pcm, std::move(played), stream);
  }
  waveio::WaveResult openInput(uint32_t device, const waveio::PcmParameters& pcm,
                               waveio::InputStream::Captured captured,
                               std::unique_ptr<waveio::InputStream>& stream) override {
    // No input device gives BadDeviceId on every open, whatever `opens` is.
    if (inputs_ == 0) return waveio::WaveResult::BadDeviceId;
    // The count is decremented on every call, so with opens = 1 the first open passes and every
    // later one gets BadFormat.
    if (opens_-- <= 0) return waveio::WaveResult::BadFormat;
    return card_.openInput(device, pcm, std::move(captured), stream);
  }

 private:
  waveio::SoundCard& card_;
  uint32_t inputs_;
  int opens_;
};

// A card that cannot record is checked while the panel is created: exactly one box is shown, sound
// is switched off and its button disabled, and video alone can still be recorded.
TEST_F(PanelRecording, ASoundCardThatCannotRecordIsRefusedOnce) {
  struct Case {
    const char* name;
    uint32_t inputs;
    int opens;
    const char* text;
  } cases[] = {
      {"no input", 0, 0, "Sound card not supported."},
      {"PCM but no GSM", 1, 1, "There is no GSM support. Please install the driver first."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InputOpensCard refusing(card, c.inputs, c.opens);
    waveio::setSoundCard(&refusing);
    user.clearRecords();
    // The refusing card has to be installed before Show, because the sound input is tried while
    // the panel is created and shown.
    app::TSKYVANE& p = Show();
    // Case "no input" fails on the device count; case "PCM but no GSM" passes the first open and
    // fails on the second, and each gives its own text.
    ASSERT_EQ(boxTexts(), QStringList{QString::fromLatin1(c.text)});
    EXPECT_EQ(user.boxes()[0].icon(), platform::MB_ICONWARNING);
    EXPECT_EQ(user.boxes()[0].caption, QStringLiteral("Corvana Video Panel"));
    EXPECT_FALSE(p.transport.AudioOn);
    EXPECT_FALSE(p.recording.AudioDeviceOK);
    EXPECT_FALSE(p.TransparentButton_Audio->isEnabled());
    EXPECT_FALSE(p.TransparentButton_Audio->Down());
    EXPECT_FALSE(p.CapVideo1->EnableAudio());
    EXPECT_TRUE(p.TransparentButton_Record->isEnabled());  // video is on
    // Without video nothing is left to record.
    p.TransparentButton_VideoClick(p.TransparentButton_Video);
    EXPECT_FALSE(p.TransparentButton_Record->isEnabled());
    panel.reset();
    waveio::setSoundCard(&card);
  }
}

// ---- Live video ----

TEST_F(PanelRecording, TheCameraStartedDecidesTheSizeClass) {
  // The cases show that 176x144 and 160x120 give class 0, 352x288 and 320x240 class 1, and 640x480
  // class 2, whatever class was stored; 360x240 keeps the stored class.
  struct Case {
    int stored;     // size class in the settings file
    QSize camera;   // the camera's own size
    int afterShow;  // size class once live video is on
  } cases[] = {
      {0, QSize(176, 144), 0}, {0, QSize(160, 120), 0}, {0, QSize(352, 288), 1},
      {0, QSize(320, 240), 1}, {0, QSize(640, 480), 2}, {1, QSize(176, 144), 0},
      {1, QSize(640, 480), 2}, {1, QSize(320, 240), 1}, {2, QSize(160, 120), 0},
      {2, QSize(352, 288), 1}, {2, QSize(640, 480), 2}, {0, QSize(360, 240), 0},
      {1, QSize(360, 240), 1},
  };
  // testing::Message builds the trace text from the stored class and the camera size, because the
  // table has no name field.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "stored " << c.stored << ", camera " << c.camera.width()
                                    << "x" << c.camera.height());
    // Set before Show, so the camera already has this size when live video starts.
    devices.testPattern().size = c.camera;
    app::TSKYVANE& p = Show(QStringLiteral("[VideoSetup]\nVdoSize=%1\n").arg(c.stored).toLatin1());
    EXPECT_TRUE(p.transport.VideoOn);
    EXPECT_TRUE(p.recording.VideoDeviceOK);
    EXPECT_EQ(p.shell.VdoSize, c.afterShow);
    EXPECT_TRUE(p.TransparentButton_Video->Down());
    EXPECT_TRUE(user.boxes().empty()) << boxTexts().join(u'|').toStdString();
    panel.reset();
  }
}

// A camera that fails to start shows one box and leaves video off, with the Video button still
// usable; after the camera recovers, a single click on it starts live video and shows no further
// box.
TEST_F(PanelRecording, ACameraThatDoesNotStartLeavesVideoOff) {
  struct Case {
    const char* name;
    bool audio;  // sound channel on
    bool recordEnabled;
  } cases[] = {
      {"sound still on", true, true},
      {"nothing on", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // startFails is set again at the start of every case, because the previous case cleared it at
    // its end.
    devices.testPattern().startFails = true;
    user.clearRecords();
    app::TSKYVANE& p = Show();
    ASSERT_EQ(boxTexts(),
              QStringList{QStringLiteral("Please check your video device connection.")});
    EXPECT_FALSE(p.transport.VideoOn);
    EXPECT_FALSE(p.recording.VideoDeviceOK);
    EXPECT_FALSE(p.recording.CaptureHandle);
    // The Video button and the camera list stay usable: the camera may come back.
    EXPECT_TRUE(p.TransparentButton_Video->isEnabled());
    EXPECT_FALSE(p.TransparentButton_Video->Down());
    EXPECT_TRUE(p.ComboBoxSource->isEnabled());
    EXPECT_TRUE(p.TransparentButton_Close->isEnabled());
    if (!c.audio) p.TransparentButton_AudioClick(p.TransparentButton_Audio);
    EXPECT_EQ(p.TransparentButton_Record->isEnabled(), c.recordEnabled);
    // A click on the disabled-look twin does nothing.
    p.TransparentButton_Video_dClick(p.TransparentButton_Video_d);
    EXPECT_FALSE(p.transport.VideoOn);
    EXPECT_EQ(user.boxes().size(), 1u);
    // The Video button tries again: once the camera starts, live video runs.
    devices.testPattern().startFails = false;
    p.TransparentButton_VideoClick(p.TransparentButton_Video);
    EXPECT_TRUE(p.transport.VideoOn);
    EXPECT_TRUE(p.TransparentButton_Video->Down());
    EXPECT_TRUE(p.TransparentButton_Record->isEnabled());
    EXPECT_EQ(user.boxes().size(), 1u);
    panel.reset();
  }
}

// The picture area follows the channels, whichever button is pressed: the sound-only picture
// while only sound is on, the live picture otherwise.
TEST_F(PanelRecording, TheSoundOnlyPictureShowsWhileOnlySoundIsOn) {
  // Each step clicks one button; the table gives the state expected afterwards, and the sound-only
  // picture shows exactly when video is off and sound is on.
  app::TSKYVANE& p = Show();
  ASSERT_TRUE(p.transport.VideoOn);
  ASSERT_TRUE(p.transport.AudioOn);
  enum Button { Video, Audio };
  struct Step {
    const char* name;
    Button click;
    bool videoOn, audioOn;  // afterwards
    bool soundPicture;      // the sound-only picture shows (else the live picture)
  } steps[] = {
      {"video off", Video, false, true, true},
      {"sound off", Audio, false, false, false},
      {"sound on", Audio, false, true, true},
      {"video on", Video, true, true, false},
      {"sound off again", Audio, true, false, false},
      {"video off again", Video, false, false, false},
      {"sound on last", Audio, false, true, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    if (step.click == Video)
      p.TransparentButton_VideoClick(p.TransparentButton_Video);
    else
      p.TransparentButton_AudioClick(p.TransparentButton_Audio);
    ASSERT_EQ(p.transport.VideoOn, step.videoOn);
    ASSERT_EQ(p.transport.AudioOn, step.audioOn);
    EXPECT_EQ(p.ImageAudio->isVisible(), step.soundPicture);
    EXPECT_EQ(p.CapVideo1->isVisible(), !step.soundPicture);
    EXPECT_EQ(p.Panel_Record->isVisible(), !step.soundPicture);
    // Record stays enabled as long as at least one channel is on.
    EXPECT_EQ(p.TransparentButton_Record->isEnabled(), step.videoOn || step.audioOn);
  }
  EXPECT_TRUE(user.boxes().empty()) << boxTexts().join(u'|').toStdString();
}

// ---- Format changes and the snapshot button ----

TEST_F(PanelRecording, AFormatChangeDiscardsTheMessageHeldButNotAFile) {
  // kindAfter -1 is the code this table expects once the held message has been thrown away; an AVI
  // recording keeps kind 0 and its file.
  struct Case {
    const char* name;
    bool exe;
    int kindAfter;
  } cases[] = {
      {"message in memory", true, -1},
      {"AVI file", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app::TSKYVANE& p = Show(c.exe ? "[VideoSetup]\nRecordExe=1\n" : "[VideoSetup]\nRecordExe=0\n");
    record(1000);
    ASSERT_EQ(paneltest::KindCode(p.session.Kind()), c.exe ? 1 : 0);
    ASSERT_EQ(p.shell.VdoSize, 0);
    user.clearRecords();
    // The user picks 352x288 in the driver's format dialog.
    p.recording.CaptureHandle->chooseFormat(QSize(352, 288));
    settle();
    EXPECT_EQ(p.shell.VdoSize, 1);
    // 352x288 moves the size class from 0 to 1, as in TheCameraStartedDecidesTheSizeClass.
    EXPECT_EQ(paneltest::KindCode(p.session.Kind()), c.kindAfter);
    EXPECT_TRUE(user.boxes().empty()) << boxTexts().join(u'|').toStdString();
    if (c.exe) {
      EXPECT_FALSE(p.session.HeldBytes());
      EXPECT_TRUE(p.session.SoundFile().isEmpty());
      EXPECT_FALSE(QFileInfo::exists(working("ovAudio.dat")));
      EXPECT_EQ(p.Label_Time->text(), QStringLiteral("00:00:00"));
      EXPECT_EQ(p.Label_FileSize->text(), app::TSKYVANE::SizeLabelText(0));
      EXPECT_TRUE(p.transport.RecordingSaved);
      EXPECT_FALSE(p.TransparentButton_Save->isEnabled());
      EXPECT_FALSE(p.TransparentButton_Play->isEnabled());
    } else {
      EXPECT_EQ(p.session.RecordedAvi(), working("ovAVIFile.avi"));
      EXPECT_TRUE(QFileInfo::exists(p.session.RecordedAvi()));
      EXPECT_FALSE(p.transport.RecordingSaved);
      EXPECT_TRUE(p.TransparentButton_Play->isEnabled());
    }
    panel.reset();
  }
}

TEST_F(PanelRecording, ARefusedFormatIsReported) {
  // The test pattern refuses 320x240, so choosing it shows the unsupported-format box and the size
  // class stays 0.
  devices.testPattern().refused = {QSize(320, 240)};
  app::TSKYVANE& p = Show();
  user.clearRecords();
  p.recording.CaptureHandle->chooseFormat(QSize(320, 240));
  settle();
  ASSERT_FALSE(user.boxes().empty());
  EXPECT_EQ(
      user.boxes()[0].text,
      QStringLiteral("The selected video format is not supported. Please choose another one."));
  EXPECT_EQ(user.boxes()[0].icon(), platform::MB_ICONWARNING);
  EXPECT_EQ(p.shell.VdoSize, 0);
}

TEST_F(PanelRecording, TheVideoToggleShowsTheSnapshotButtonOutsideTheVgaLayoutOnly) {
  struct Case {
    const char* name;
    const char* ini;
    QSize camera;
    bool snapShown;
  } cases[] = {
      {"small", "[VideoSetup]\nVdoSize=0\n", QSize(176, 144), true},
      {"big", "[VideoSetup]\nVdoSize=1\n", QSize(352, 288), true},
      {"VGA", "[VideoSetup]\nVdoSize=2\n", QSize(640, 480), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    devices.testPattern().size = c.camera;
    app::TSKYVANE& p = Show(c.ini);
    // Snapshots are switched on and both snapshot buttons are hidden, so any button shown
    // afterwards was shown by the Video toggle.
    p.snapshot.SnapshotEnabled = true;
    // Both hidden, as the VGA layout keeps its page buttons.
    p.TransparentButton_Snap->hide();
    p.TransparentButton_Snap_d->hide();
    p.TransparentButton_VideoClick(p.TransparentButton_Video);  // off
    p.TransparentButton_VideoClick(p.TransparentButton_Video);  // on again
    ASSERT_TRUE(p.transport.VideoOn);
    // Only the VGA layout (class 2, 640x480) keeps the snapshot button hidden after video is
    // turned on again; the disabled twin stays hidden in all cases.
    EXPECT_EQ(p.TransparentButton_Snap->isVisible(), c.snapShown);
    EXPECT_FALSE(p.TransparentButton_Snap_d->isVisible());
    panel.reset();
  }
}

// ---- Levels ----

TEST_F(PanelRecording, TheMeterShowsALevelOnlyWhileItsDirectionIsWatched) {
  // The cases run in order on one meter: a level report from a direction that is not watched
  // leaves the meter at the last level shown.
  app::TSKYVANE& p = Show();
  struct Case {
    bool watchIn, watchOut;
    bool fromInput;  // the report comes from the input (else the output) level
    long level;
    int shown;
  } cases[] = {
      {true, false, true, 120, 120}, {false, false, true, 50, 120}, {false, true, true, 60, 120},
      {false, true, false, 70, 70},  {false, false, false, 90, 70}, {true, false, false, 10, 70},
      {true, true, true, 0, 0},
  };
  // Example: after 120 is shown from the input, the 50 with nothing watched and the 60 with only
  // the output watched both leave 120; then 70 from the watched output is shown.
  for (const Case& c : cases) {
    p.Mixer1->SetMonitorWaveIn(c.watchIn);
    p.Mixer1->SetMonitorWaveOut(c.watchOut);
    if (c.fromInput)
      p.Mixer1WaveInVolumeChanged(p.Mixer1, c.level);
    else
      p.Mixer1WaveOutVolumeChanged(p.Mixer1, c.level);
    // The last case watches both directions and shows 0, so a level of zero is also shown.
    EXPECT_EQ(p.dbmeter1->Position(), c.shown) << c.level;
  }
  p.Mixer1->SetMonitorWaveIn(false);
  p.Mixer1->SetMonitorWaveOut(false);
}

// ---- Labels ----

TEST_F(PanelRecording, TheSizeLabelCountsTheSoundAndWhatGoesWithIt) {
  // The label is set by the recorder's size report, and whether Video is down adds room for the
  // video.
  app::TSKYVANE& p = Show();
  // The cases fit the report's bytes plus a 48-byte header, plus 139264 bytes (136 KB) while Video
  // is down, shown in KB with one decimal: 1024*1234 - 48 + 48 gives 1,234.0, and 2048000 + 512 +
  // 48 bytes gives 2,000.5.
  struct Case {
    bool videoDown;
    uint32_t bytes;
    const char* shown;
  } cases[] = {
      {false, 0, " 0.0 KB"},  // the header alone rounds to nothing
      {false, 1024 * 1234 - 48, " 1,234.0 KB"},
      {true, 0, " 136.0 KB"},  // the room the video takes
      {true, 1024 * 2000 - 139264 + 512, " 2,000.5 KB"},
  };
  // SoundBytes keeps the reported value without the header or the video room.
  for (const Case& c : cases) {
    p.TransparentButton_Video->setDown(c.videoDown);
    p.AudeoRecorder1CurrentSize(p.AudeoRecorder1, c.bytes);
    EXPECT_EQ(p.Label_FileSize->text(), QString::fromLatin1(c.shown)) << c.bytes;
    EXPECT_EQ(p.recording.SoundBytes, static_cast<double>(c.bytes));
  }
}

// Each slider value reaches the capture component, its label and its tooltip; the quality tooltip
// ends in a percent sign.
TEST_F(PanelRecording, SlidersReachTheCaptureComponentAndTheirHints) {
  app::TSKYVANE& p = Show();
  struct Case {
    int frameRate, quality;
  } cases[] = {{1, 1}, {30, 100}, {12, 55}};
  for (const Case& c : cases) {
    p.Slider_FrameRate->setValue(c.frameRate);
    p.Slider_Quality->setValue(c.quality);
    EXPECT_EQ(p.CapVideo1->FrameRate(), static_cast<uint32_t>(c.frameRate));
    EXPECT_EQ(p.Label_FrameRate->text(), QString::number(c.frameRate));
    EXPECT_EQ(p.Slider_FrameRate->toolTip(), QString::number(c.frameRate));
    EXPECT_EQ(p.CapVideo1->Quality(), static_cast<uint32_t>(c.quality));
    EXPECT_EQ(p.transport.CompressionQuality, c.quality);
    EXPECT_EQ(p.Slider_Quality->toolTip(), QString::number(c.quality) + u'%');
  }
  // The quality slider is only enabled in message mode.
  p.RecordAviClick(p.RecordAvi);
  EXPECT_FALSE(p.Slider_Quality->isEnabled());
  p.RecordExeClick(p.RecordExe);
  EXPECT_TRUE(p.Slider_Quality->isEnabled());
}

}  // namespace
