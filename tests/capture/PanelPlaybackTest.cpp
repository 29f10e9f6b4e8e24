// The panel's playback of an AVI, a WAV and a message on the real panel offscreen, with the
// built-in devices, a manual clock and scripted answers: what Play refuses, the clock through a
// pause, a sound played twice, where an AVI is drawn in each layout, the track-bar press, and
// what Stop gives back to the live picture.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/PanelFixture.h"
#include "ovvideo/DeviceSource.h"
#include "support/AviFixtures.h"
#include "support/ToolRun.h"
#include "MessageTestFiles.h"
#include "app/ControlPanel.h"
#include "app/vmailmain.h"
#include "support/SessionProbe.h"
#include "audio/dbm/Tdbmeter.h"
#include "audio/mixer/TMixer.h"
#include "capture/capvideo/TCapVideo.h"
#include "controls/TSlider.h"
#include "controls/TTransparentButton.h"
#include "message/MakeReport.h"
#include "olvmixer/MixerLevels.h"
#include "olvmixer/OlvMixer.h"
#include "ovvideo/CaptureWindow.h"
#include "ovvideo/DriverDialogs.h"
#include "platform/DrawDibCanvas.h"
#include "platform/ManualClock.h"
#include "platform/ScriptedInteraction.h"
#include "player/media/TMediaPlayer.h"
#include "player/vmPlayer.h"
#include "waveio/SoundSystem.h"
#include "waveio/VirtualSoundCard.h"
#include "wexlo/Wexlo.h"

namespace {

using Mode = player::TMediaPlayer::TMPModes;

// A mono 16-bit 440 Hz sine of `seconds` at `rate` is made by sox in the scratch folder. If the
// tool fails, the result is an empty path, which callers turn into a failed assertion.
std::string SoxWav(const std::string& name, double seconds, int rate = 11025) {
  const std::string path = avitest::scratchDir() + "/panel_" + name;
  return corvana::test::runTool({"sox", "-n", "-r", std::to_string(rate), "-c", "1", "-b", "16",
                                 path, "synth", std::to_string(seconds), "sine", "440"})
                 .ok()
             ? path
             : std::string();
}

// The result is an MJPEG AVI at 10 frames a second with sound at `soundRate`. The path comes from
// makeAvi, and callers treat an empty path as failure.
std::string FfmpegAvi(int width, int height, double seconds, int soundRate = 11025) {
  avitest::AviRecipe recipe;
  recipe.codec = "mjpeg";
  recipe.width = width;
  recipe.height = height;
  recipe.fps = 10;
  recipe.seconds = seconds;
  recipe.sampleRate = soundRate;
  return avitest::makeAvi(recipe);
}

class PanelPlayback : public testsupport::PanelFixture {
 public:
  PanelPlayback() : PanelFixture(5000) {}
  // The table rows below act on the fixture from outside.
  using PanelFixture::clock;
  using PanelFixture::panel;
  using PanelFixture::root;
  using PanelFixture::user;
  void SetUp() override {
    // The base set-up runs first, then the virtual sound card and camera are installed. Both are
    // driven by the fixture's manual clock, so time moves only through Step.
    PanelFixture::SetUp();
    waveio::setSoundCard(&card);
    // The first show turns live video on: a camera of 360x240 suggests no size class, so the
    // class each test stores stays.
    camera.testPattern().size = QSize(360, 240);
    ovvideo::setDeviceSource(&camera);
  }
  void TearDown() override {
    // The base tear-down runs while the virtual card and camera are still installed, and only then
    // are they removed.
    PanelFixture::TearDown();
    ovvideo::setDeviceSource(nullptr);
    waveio::setSoundCard(nullptr);
  }

  // The real panel in size class `vdoSize` (0 Small, 1 Big, 2 VGA), shown.
  app::TSKYVANE& Create(int vdoSize = 0) { return CreateInSizeClass(vdoSize, true); }

  // The panel with its remote controller (whose twins follow the panel's controls), in size
  // class `vdoSize`, shown.
  app::TSKYVANE& CreateWithController(int vdoSize) {
    // The setting is written before the panel is created, so the new panel starts in that size
    // class.
    WriteSettings(QStringLiteral("[VideoSetup]\nVdoSize=%1\n").arg(vdoSize).toLatin1());
    app::TSKYVANE& p = CreatePanel();
    // The controller is attached before show, so it exists when the panel first appears.
    p.Controler = new app::TControler(p);
    p.show();
    // Clearing the records leaves only the boxes and dialogs caused by the test itself.
    user.clearRecords();
    return p;
  }

  // An AVI as the current recording, as opening it leaves the panel.
  void HoldAvi(const std::string& path) {
    // The session is made to look like an opened AVI. GetWexlo must fill MediaDetails from the
    // file, with nonzero meaning success, before UpdatePlayAvailability reads it.
    app::TSKYVANE& p = *panel;
    session::MessageSessionProbe(p.session).CurrentFile(QString::fromStdString(path));
    session::MessageSessionProbe(p.session).RecordedAvi(p.session.CurrentFile());
    p.playback.MediaContent = true;
    session::MessageSessionProbe(p.session).Kind(session::MessageKind::Avi);
    ASSERT_NE(GetWexlo(path.c_str(), p.message.MediaDetails.data()), 0);
    p.UpdatePlayAvailability();
  }
  // A WAV as the current recording.
  void HoldWav(const std::string& path) {
    // Unlike HoldAvi, no media details are read and MediaContent is left as it is.
    app::TSKYVANE& p = *panel;
    session::MessageSessionProbe(p.session).CurrentFile(QString::fromStdString(path));
    session::MessageSessionProbe(p.session).SoundFile(p.session.CurrentFile());
    session::MessageSessionProbe(p.session).Kind(session::MessageKind::Sound);
    p.UpdatePlayAvailability();
  }

  // A message in memory as the current recording, as the end of a compressed recording leaves
  // it (made by the panel's assembler route from the test data).
  void HoldMessage() {
    app::TSKYVANE& p = *panel;
    // The stub is 1000 synthetic bytes. MakeAndReport assembles stub, video and sound at 176x144
    // and updates headerOffset through its reference, and that value is then stored in the
    // session.
    const QString stub = root.filePath(QStringLiteral("stub.exe"));
    const QString made = root.filePath(QStringLiteral("made.exe"));
    ASSERT_TRUE(messagetest::WriteBytes(stub, messagetest::SyntheticStub(1000)));
    int headerOffset = p.session.HeaderOffset();
    ASSERT_TRUE(messagefile::MakeAndReport(&p, stub, messagetest::DataFile("video.dat"),
                                           messagetest::DataFile("sound.wav"), made, 176, 144,
                                           headerOffset)
                    .ok());
    session::MessageSessionProbe(p.session).HeaderOffset(headerOffset);
    QFile file(made);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    session::MessageSessionProbe(p.session).Bytes(std::make_unique<QByteArray>(file.readAll()));
    session::MessageSessionProbe(p.session).CurrentFile(made);
    session::MessageSessionProbe(p.session).Kind(session::MessageKind::Message);
    // The player's format matches the 176x144 given to the assembler, and AnalysisFile must accept
    // the held bytes, returning 1.
    p.myPlayer->SetFormat(176, 144);
    ASSERT_EQ(p.myPlayer->AnalysisFile(*p.session.HeldBytes(), p.session.HeaderOffset()), 1);
    p.UpdatePlayAvailability();
  }

  void Step(uint32_t ms) {
    // Time advances in 5 ms slices, settling the card and delivering posted events after each
    // slice, so timers and notifications fire near their due time. A length that is not a multiple
    // of 5 rounds up: Step(7) advances 10 ms.
    for (uint32_t done = 0; done < ms; done += 5) {
      clock.advance(5);
      card.settle();
      QCoreApplication::sendPostedEvents();
    }
  }
  // Steps until the panel stops playing; the milliseconds it took (limit 20 s).
  uint32_t RunToEnd() {
    uint32_t ms = 0;
    // The result counts in 5 ms steps and stops at 20000, so a playback that never ends returns
    // 20000.
    while (panel->transport.Playing && ms < 20000) {
      Step(5);
      ms += 5;
    }
    return ms;
  }
  // The click handlers are called directly with their button as sender, without mouse events.
  void Play() { panel->TransparentButton_PlayClick(panel->TransparentButton_Play); }
  void Pause() { panel->TransparentButton_PauseClick(panel->TransparentButton_Pause); }
  void Stop() { panel->TransparentButton_StopClick(panel->TransparentButton_Stop); }

  // These members are built after the base, whose clock they share.
  ovvideo::BuiltinDevices camera{clock};
  waveio::VirtualSoundCard card{clock};
};

TEST_F(PanelPlayback, PlayWithNothingToPlayDoesNothing) {
  const std::string wav = SoxWav("short.wav", 1.0);
  ASSERT_FALSE(wav.empty());
  const struct {
    const char* name;
    std::function<void(app::TSKYVANE&)> hold;
  } cases[] = {
      {"nothing recorded or opened", [](app::TSKYVANE&) {}},
      {"a sound but no current file",
       [&](app::TSKYVANE& p) {
         session::MessageSessionProbe(p.session).SoundFile(QString::fromStdString(wav));
         session::MessageSessionProbe(p.session).Kind(session::MessageKind::Sound);
       }},
      {"a current file but nothing to play from it",
       [&](app::TSKYVANE& p) {
         session::MessageSessionProbe(p.session).CurrentFile(QString::fromStdString(wav));
         session::MessageSessionProbe(p.session).Kind(session::MessageKind::Sound);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app::TSKYVANE& p = Create();
    c.hold(p);
    // This marker shows whether Play writes the time label at all.
    p.Label_Time->setText(QStringLiteral("untouched"));
    Play();
    EXPECT_FALSE(p.transport.Playing);
    EXPECT_FALSE(p.TransparentButton_Play->Down());
    EXPECT_FALSE(p.Timer1->enabled());
    EXPECT_EQ(p.Label_Time->text(), QStringLiteral("untouched"));
    EXPECT_EQ(p.MediaPlayer1->Mode(), Mode::mpNotReady);
    EXPECT_TRUE(p.TransparentButton_Close->isEnabled());
    EXPECT_TRUE(user.boxes().empty());
  }
}

TEST_F(PanelPlayback, PauseOfTenSecondsContinuesTheClockFromThePausedTime) {
  const struct {
    const char* name;
    std::string file;
    bool avi;
  } cases[] = {
      {"WAV", SoxWav("seven.wav", 7.0), false},
      {"AVI", FfmpegAvi(176, 144, 7.0), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.file.empty());
    app::TSKYVANE& p = Create(0);
    if (c.avi)
      HoldAvi(c.file);
    else
      HoldWav(c.file);
    Play();
    ASSERT_TRUE(p.transport.Playing);
    EXPECT_TRUE(p.TransparentButton_Pause->isEnabled());
    EXPECT_FALSE(p.TransparentButton_Record->isEnabled());
    // At 3050 ms the label reads 3 seconds. Ten paused seconds later it still does, and 2000 ms of
    // play after the resume bring the elapsed time to 5050 ms.
    Step(3050);
    EXPECT_EQ(p.Label_Time->text(), QStringLiteral("00:00:03"));
    Pause();
    EXPECT_TRUE(p.TransparentButton_Pause->Down());
    EXPECT_FALSE(p.TransparentButton_Stop->isEnabled());
    EXPECT_EQ(p.MediaPlayer1->Mode(), Mode::mpPaused);
    Step(10000);
    EXPECT_TRUE(p.transport.Playing) << "the pause's notification does not end the playback";
    EXPECT_EQ(p.Label_Time->text(), QStringLiteral("00:00:03"));
    Pause();
    EXPECT_FALSE(p.TransparentButton_Pause->Down());
    EXPECT_TRUE(p.TransparentButton_Stop->isEnabled());
    Step(2000);
    EXPECT_EQ(p.Label_Time->text(), QStringLiteral("00:00:05"));
    EXPECT_NEAR(p.session.Clock().ElapsedMs(), 5050, 20);
    EXPECT_NEAR(p.MediaPlayer1->Position(), 5050, 60);
    // The resumed playback still ends the panel's playback at its end.
    EXPECT_NEAR(RunToEnd(), 1950, 80);
    EXPECT_FALSE(p.transport.Playing);
    EXPECT_EQ(p.Label_Time->text(), QStringLiteral("00:00:00"));
    EXPECT_TRUE(p.TransparentButton_Play->isEnabled());
    EXPECT_FALSE(p.TransparentButton_Play->Down());
    // At the end, the position returns to 0 and the sound output monitor is off.
    EXPECT_EQ(p.MediaPlayer1->Position(), 0);
    EXPECT_FALSE(p.Mixer1->MonitorWaveOut());
    EXPECT_TRUE(user.boxes().empty());
  }
}

TEST_F(PanelPlayback, ASoundPlayedTwiceIsOpenedAgain) {
  const std::string wav = SoxWav("again.wav", 1.0);
  const std::string longer = SoxWav("longer.wav", 2.0);
  ASSERT_FALSE(wav.empty());
  ASSERT_FALSE(longer.empty());
  app::TSKYVANE& p = Create();
  HoldWav(wav);
  Play();
  // A 1 s file gives a length of 1000 ms.
  EXPECT_EQ(p.MediaPlayer1->Length(), 1000);
  EXPECT_NEAR(RunToEnd(), 1000, 60);
  // The file changes under the same name: only a new open sees it.
  ASSERT_TRUE(QFile::remove(QString::fromStdString(wav)));
  ASSERT_TRUE(QFile::copy(QString::fromStdString(longer), QString::fromStdString(wav)));
  Play();
  EXPECT_TRUE(p.transport.Playing);
  // The second Play reads the new 2000 ms length into the player, the playback state and the track
  // bar's maximum.
  EXPECT_EQ(p.MediaPlayer1->Length(), 2000);
  EXPECT_EQ(p.playback.TrackLength, 2000);
  EXPECT_EQ(p.TrackBar1->Maximum(), 2000);
  EXPECT_NEAR(RunToEnd(), 2000, 60);
  EXPECT_FALSE(p.transport.Playing);
  EXPECT_TRUE(user.boxes().empty());
}

TEST_F(PanelPlayback, AnAviIsShownWhereItsLayoutPutsItAndTheBoundsComeBack) {
  const struct {
    const char* name;
    int vdoSize, width, height;
    // The insets equal half the difference from the layout's own size. For Big at 320x240 this is
    // (352-320)/2 = 16 and (288-240)/2 = 24. For Small at 160x120 it is (176-160)/2 = 8 and
    // (144-120)/2 = 12.
    int left, top;  // Panel_Record's inset from the capture component's bounds
  } cases[] = {
      {"Big, 320x240", 1, 320, 240, 16, 24},  {"Big, 352x288", 1, 352, 288, 0, 0},
      {"Small, 160x120", 0, 160, 120, 8, 12}, {"Small, 176x144", 0, 176, 144, 0, 0},
      {"VGA, 640x480", 2, 640, 480, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string avi = FfmpegAvi(c.width, c.height, 1.0);
    ASSERT_FALSE(avi.empty());
    app::TSKYVANE& p = Create(c.vdoSize);
    HoldAvi(avi);
    // Both bounds are taken before Play, to compare against during and after the playback.
    const QRect capture = p.CapVideo1->geometry();
    const QRect before = p.Panel_Record->geometry();
    Play();
    ASSERT_TRUE(p.transport.Playing);
    EXPECT_EQ(p.playback.AviInset, c.left != 0);
    // Only left and top move, so the inset panel keeps the capture component's right and bottom
    // edges. Without an inset, the panel's bounds do not change.
    EXPECT_EQ(p.Panel_Record->geometry(),
              c.left != 0 ? capture.adjusted(c.left, c.top, 0, 0) : before);
    EXPECT_TRUE(p.Panel_Record->isVisible());
    EXPECT_FALSE(p.CapVideo1->isVisible());
    EXPECT_TRUE(p.CapVideo1->DisableRedraw());
    EXPECT_TRUE(p.Mixer1->MonitorWaveOut());
    EXPECT_EQ(p.MediaPlayer1->Display(), p.Panel_Record);
    Step(200);
    const platform::DrawDibCanvas* canvas = platform::DrawDibCanvas::of(p.Panel_Record);
    ASSERT_NE(canvas, nullptr);
    // The picture is drawn at its own size from the panel's corner; the rest stays empty.
    EXPECT_NE(canvas->contents().pixelColor(c.width / 2, c.height / 2).alpha(), 0);
    if (c.left != 0) {
      // Just right of the picture is empty only when inset, since otherwise the picture fills the
      // panel.
      EXPECT_EQ(canvas->contents().pixelColor(c.width + 2, c.height / 2).alpha(), 0);
    }
    RunToEnd();
    EXPECT_FALSE(p.transport.Playing);
    // With an inset, the panel ends with the capture component's exact bounds rather than its
    // earlier ones.
    EXPECT_EQ(p.Panel_Record->geometry(), c.left != 0 ? capture : before);
    EXPECT_TRUE(p.CapVideo1->isVisible());
    EXPECT_FALSE(p.CapVideo1->DisableRedraw());
    EXPECT_TRUE(user.boxes().empty());
  }
}

TEST_F(PanelPlayback, AnAviTheLayoutCannotShowIsRefused) {
  const struct {
    const char* name;
    int vdoSize, width, height;
  } cases[] = {
      {"640x480 in Small", 0, 640, 480},
      {"176x144 in Big", 1, 176, 144},
      {"352x288 in VGA", 2, 352, 288},
      {"a size of no class in Small", 0, 200, 150},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string avi = FfmpegAvi(c.width, c.height, 1.0);
    ASSERT_FALSE(avi.empty());
    app::TSKYVANE& p = Create(c.vdoSize);
    HoldAvi(avi);
    const QRect bounds = p.Panel_Record->geometry();
    Play();
    ASSERT_EQ(user.boxes().size(), 1u);
    EXPECT_EQ(user.boxes()[0].text,
              QStringLiteral("This file format is not supported. Unable to open the file."));
    EXPECT_EQ(user.boxes()[0].caption, QStringLiteral("Corvana Video Panel"));
    // Masking with 0xF0 keeps only the icon bits of the box flags.
    EXPECT_EQ(user.boxes()[0].flags & 0xF0u, platform::MB_ICONWARNING);
    EXPECT_FALSE(p.transport.Playing);
    EXPECT_FALSE(p.TransparentButton_Play->Down());
    EXPECT_TRUE(p.TransparentButton_Record->isEnabled());
    EXPECT_TRUE(p.TransparentButton_Close->isEnabled());
    EXPECT_FALSE(p.Timer1->enabled());
    EXPECT_FALSE(p.Mixer1->MonitorWaveOut());
    EXPECT_EQ(p.Panel_Record->geometry(), bounds);
    EXPECT_NE(p.MediaPlayer1->Mode(), Mode::mpPlaying);
    // Stepping past the file's length checks that no playback starts late.
    Step(1500);
    EXPECT_FALSE(p.transport.Playing);
  }
}

TEST_F(PanelPlayback, ATrackBarPressSwallowsTheNotificationOfItsPause) {
  const struct {
    const char* name;
    std::string file;
    bool avi;
  } cases[] = {
      {"WAV", SoxWav("seek.wav", 3.0), false},
      {"AVI", FfmpegAvi(176, 144, 3.0), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.file.empty());
    app::TSKYVANE& p = Create(0);
    if (c.avi)
      HoldAvi(c.file);
    else
      HoldWav(c.file);
    int notifications = 0;
    // The panel's handler is copied before being replaced, so the wrapper calls it instead of
    // itself and the panel behaves as before while notifications are counted.
    const auto panelHandler = p.MediaPlayer1->OnNotify;
    p.MediaPlayer1->OnNotify = [&](QObject* sender) {
      ++notifications;
      panelHandler(sender);
    };
    Play();
    Step(1000);
    // Pressing the bar pauses the player, which notifies once. The panel swallows that
    // notification, so the playback stays on with the timer off.
    p.TrackBar1MouseDown(p.TrackBar1);
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(p.MediaPlayer1->Mode(), Mode::mpPaused);
    EXPECT_FALSE(p.Timer1->enabled());
    Step(500);
    // Each value change shows on the bar's tooltip and accessible name.
    p.TrackBar1->setValue(2000);
    EXPECT_EQ(p.TrackBar1->toolTip(), QStringLiteral("2000"));
    EXPECT_EQ(p.TrackBar1->accessibleName(), QStringLiteral("2000"));
    p.TrackBar1MouseUp(p.TrackBar1);
    EXPECT_EQ(notifications, 1);
    EXPECT_TRUE(p.transport.Playing);
    EXPECT_EQ(p.MediaPlayer1->Mode(), Mode::mpPlaying);
    EXPECT_TRUE(p.Timer1->enabled());
    Step(300);
    // Play resumes at 2000 ms, so 300 ms later the position is about 2300 ms, and 3000 - 2300 =
    // 700 ms remain.
    EXPECT_NEAR(p.MediaPlayer1->Position(), 2300, 60);
    EXPECT_EQ(p.Label_Time->text(), QStringLiteral("00:00:02"));
    // The end still ends the playback: nothing else is swallowed.
    EXPECT_NEAR(RunToEnd(), 700, 80);
    EXPECT_EQ(notifications, 2);
    EXPECT_FALSE(p.transport.Playing);
    // The end notification is counted and handled, and the swallowing flag is clear afterward.
    EXPECT_FALSE(p.playback.IgnoreNextNotify);
  }
}

TEST_F(PanelPlayback, StopGivesTheLivePictureItsFrameRateBack) {
  const struct {
    const char* name;
    std::string file;
    bool avi;
  } cases[] = {
      {"WAV", SoxWav("stop.wav", 3.0), false},
      {"AVI", FfmpegAvi(176, 144, 3.0), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.file.empty());
    app::TSKYVANE& p = Create(0);
    // A live capture window is started so that the freezing and frame rate can be checked; it is
    // shut down at the end of each case.
    HCAPWND live = p.CapVideo1->StartUp(1, 0, nullptr, 0, p.CapVideo1);
    ASSERT_NE(live, nullptr);
    p.transport.VideoOn = true;
    p.Slider_FrameRate->setValue(8);
    // The slider and the component are both set to 8, which Stop must leave in place.
    p.CapVideo1->SetFrameRate(8);
    if (c.avi)
      HoldAvi(c.file);
    else
      HoldWav(c.file);
    Play();
    if (c.avi) {
      // Only an AVI takes over the picture, freezing the live window and stopping its redraw.
      EXPECT_TRUE(live->frozen());
      EXPECT_TRUE(p.CapVideo1->DisableRedraw());
    }
    Step(1000);
    Stop();
    EXPECT_FALSE(p.transport.Playing);
    EXPECT_EQ(p.MediaPlayer1->Mode(), Mode::mpStopped);
    EXPECT_FALSE(live->frozen());
    EXPECT_FALSE(p.CapVideo1->DisableRedraw());
    EXPECT_EQ(p.CapVideo1->FrameRate(), 8u);
    EXPECT_TRUE(p.CapVideo1->isVisible());
    EXPECT_TRUE(p.TransparentButton_Play->isEnabled());
    EXPECT_TRUE(p.TransparentButton_Record->isEnabled());
    EXPECT_FALSE(p.TransparentButton_Stop->isEnabled());
    EXPECT_FALSE(p.Timer1->enabled());
    EXPECT_TRUE(p.Label_FileSize->isVisible());
    Step(3000);
    EXPECT_FALSE(p.transport.Playing);
    EXPECT_TRUE(user.boxes().empty());
    p.CapVideo1->ShutDown();
  }
}

TEST_F(PanelPlayback, AMessageInMemoryPlaysThroughTheMessagePlayer) {
  app::TSKYVANE& p = Create(0);
  ASSERT_NO_FATAL_FAILURE(HoldMessage());
  Play();
  ASSERT_TRUE(p.transport.Playing);
  EXPECT_TRUE(p.myPlayer->isVisible());
  EXPECT_FALSE(p.CapVideo1->isVisible());
  // A message's track length is one less than its frame count.
  EXPECT_EQ(p.playback.TrackLength, p.myPlayer->FrameCount - 1);
  EXPECT_EQ(p.Label_CaptureFrameRate->text(), QStringLiteral("0000"));
  EXPECT_TRUE(p.Mixer1->MonitorWaveOut());
  Step(400);
  Pause();
  // Each Pause press toggles the message player's paused state.
  EXPECT_TRUE(p.myPlayer->Paused);
  Pause();
  EXPECT_FALSE(p.myPlayer->Paused);
  Stop();
  EXPECT_FALSE(p.transport.Playing);
  EXPECT_FALSE(p.myPlayer->isVisible());
  EXPECT_TRUE(p.CapVideo1->isVisible());
  EXPECT_FALSE(p.Mixer1->MonitorWaveOut());
  EXPECT_TRUE(user.boxes().empty());
}

// Every row must end with exactly one box of the given text and icon, where 0 means no icon bits,
// and with the panel left fully idle.
TEST_F(PanelPlayback, WhatCannotPlayIsToldAndLeavesThePanelNotPlaying) {
  const struct {
    const char* name;
    std::function<void(PanelPlayback&, app::TSKYVANE&)> act;
    const char* text;
    unsigned icon;
  } cases[] = {
      {"a message the player cannot read",
       [](PanelPlayback& t, app::TSKYVANE& p) {
         session::MessageSessionProbe(p.session).Bytes(
             std::make_unique<QByteArray>(QByteArray(500, 'x')));
         session::MessageSessionProbe(p.session).CurrentFile(QStringLiteral("junk.exe"));
         session::MessageSessionProbe(p.session).Kind(session::MessageKind::Message);
         t.Play();
       },
       "There is nothing to play.", platform::MB_ICONWARNING},
      {"a sound that is not one",
       [](PanelPlayback& t, app::TSKYVANE& p) {
         const QString junk = t.root.filePath(QStringLiteral("junk.wav"));
         QFile file(junk);
         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         file.write("RIFF....WAVEjunk");
         file.close();
         session::MessageSessionProbe(p.session).CurrentFile(junk);
         session::MessageSessionProbe(p.session).SoundFile(junk);
         session::MessageSessionProbe(p.session).Kind(session::MessageKind::Sound);
         t.Play();
       },
       "Playback failed.", 0},
      // A format change of the camera discards the message held, also while it plays.
      {"stop after the message playing went",
       [](PanelPlayback& t, app::TSKYVANE& p) {
         ASSERT_NO_FATAL_FAILURE(t.HoldMessage());
         t.Play();
         ASSERT_TRUE(p.transport.Playing);
         t.Step(300);
         // The format change drops the held bytes, so the later Stop or Pause finds nothing to act
         // on.
         p.CapVideo1VideoFormatChanged(p.CapVideo1);
         ASSERT_FALSE(p.session.HeldBytes());
         t.Stop();
       },
       "Playback failed.", 0},
      {"pause after the message playing went",
       [](PanelPlayback& t, app::TSKYVANE& p) {
         ASSERT_NO_FATAL_FAILURE(t.HoldMessage());
         t.Play();
         t.Step(300);
         p.CapVideo1VideoFormatChanged(p.CapVideo1);
         t.Pause();
       },
       "Playback failed.", 0},
      {"resume after the message paused went",
       [](PanelPlayback& t, app::TSKYVANE& p) {
         ASSERT_NO_FATAL_FAILURE(t.HoldMessage());
         t.Play();
         t.Step(300);
         t.Pause();
         ASSERT_TRUE(p.TransparentButton_Pause->Down());
         ASSERT_FALSE(p.TransparentButton_Stop->isEnabled());
         p.CapVideo1VideoFormatChanged(p.CapVideo1);
         t.Pause();
       },
       "Playback failed.", 0},
      {"pause of a kind that does not play",
       [](PanelPlayback& t, app::TSKYVANE& p) {
         session::MessageSessionProbe(p.session).Kind(session::MessageKind::None);
         t.Pause();
       },
       "Playback failed.", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app::TSKYVANE& p = Create();
    c.act(*this, p);
    ASSERT_EQ(user.boxes().size(), 1u);
    EXPECT_EQ(user.boxes()[0].text, QString::fromUtf8(c.text));
    EXPECT_EQ(user.boxes()[0].caption, QStringLiteral("Corvana Video Panel"));
    EXPECT_EQ(user.boxes()[0].icon(), c.icon);
    EXPECT_FALSE(p.transport.Playing);
    EXPECT_FALSE(p.TransparentButton_Play->Down());
    EXPECT_FALSE(p.Timer1->enabled());
    EXPECT_TRUE(p.TransparentButton_Close->isEnabled());
    EXPECT_FALSE(p.myPlayer->isVisible());
    EXPECT_FALSE(p.TransparentButton_Pause->Down());
    EXPECT_FALSE(p.TransparentButton_Pause->isEnabled());
    EXPECT_FALSE(p.TransparentButton_Stop->isEnabled());
    // Nothing plays on: no end arrives later, and the sound device is let go of.
    user.clearRecords();
    Step(3000);
    EXPECT_FALSE(p.transport.Playing);
    EXPECT_TRUE(user.boxes().empty());
    EXPECT_FALSE(p.Mixer1->MonitorWaveOut());
  }
}

// Another picture format lets go of the message held. While anything plays, the Format button
// and its controller twin are locked, and a click there opens no format dialog and changes
// nothing; once the playback has ended they work again.
TEST_F(PanelPlayback, TheFormatButtonIsLockedWhilePlaying) {
  const std::string wav = SoxWav("format.wav", 2.0);
  const std::string avi = FfmpegAvi(176, 144, 2.0);
  ASSERT_FALSE(wav.empty());
  ASSERT_FALSE(avi.empty());
  enum Held { kMessage, kWav, kAvi };
  const struct {
    const char* name;
    int vdoSize;
    Held held;
    QSize other;  // the picture size the user would pick in the format dialog
  } cases[] = {
      {"message, Small", 0, kMessage, {352, 288}},
      {"WAV, Small", 0, kWav, {352, 288}},
      {"AVI, Small", 0, kAvi, {352, 288}},
      {"message, VGA (the controller's button)", 2, kMessage, {176, 144}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app::TSKYVANE& p = CreateWithController(c.vdoSize);
    // The controller is reached through the panel's Controler, and the cast must give the
    // controller type.
    auto* controller = qobject_cast<app::TControler*>(p.Controler.data());
    ASSERT_NE(controller, nullptr);
    switch (c.held) {
      case kMessage:
        ASSERT_NO_FATAL_FAILURE(HoldMessage());
        break;
      case kWav:
        HoldWav(wav);
        break;
      case kAvi:
        HoldAvi(avi);
        break;
    }
    // The button the user reaches: the panel's on its options page, the controller's on its
    // options page in VGA.
    controls::TTransparentButton* format = p.TransparentButton_VidoeFormat;
    // In VGA the reachable button is the controller's, on its options page; in the other sizes it
    // is the panel's, on its own options page.
    if (c.vdoSize == 2) {
      controller->TransparentButtonSetupClick(controller);
      format = controller->TransparentButtonFormat;
    } else {
      p.TransparentButton_SetupClick(&p);
    }
    ASSERT_TRUE(format->isVisible());
    ASSERT_TRUE(p.TransparentButton_VidoeFormat->isEnabled()) << "live video offers the dialog";
    ASSERT_TRUE(controller->TransparentButtonFormat->isEnabled());
    // If a format dialog did open, this answer would pick another size. A changed VdoSize or a
    // dropped message would then show it.
    const auto pickOther = [&](QDialog& dialog) {
      auto* formats = dynamic_cast<ovvideo::FormatDialog*>(&dialog);
      ASSERT_NE(formats, nullptr);
      ASSERT_TRUE(formats->selectSize(c.other));
    };

    Play();
    ASSERT_TRUE(p.transport.Playing);
    EXPECT_FALSE(p.TransparentButton_VidoeFormat->isEnabled());
    EXPECT_FALSE(controller->TransparentButtonFormat->isEnabled());
    // The answer is queued before the click. While the button is locked it stays unused until the
    // click after the end.
    user.answerModal(QDialog::Accepted, pickOther);
    QTest::mouseClick(format, Qt::LeftButton, {}, format->rect().center());
    // The handler run by another way (the controller's twin runs it too) does nothing either.
    p.TransparentButton_VidoeFormatClick(&p);
    Step(300);
    EXPECT_TRUE(user.modals().empty()) << "a format dialog opened while playing";
    EXPECT_TRUE(p.transport.Playing);
    EXPECT_EQ(p.shell.VdoSize, c.vdoSize);
    // Only the message is held as bytes; the kind code stays 1 for a message, 2 for a WAV and 0
    // for an AVI.
    EXPECT_EQ(p.session.HeldBytes() != nullptr, c.held == kMessage);
    EXPECT_EQ(paneltest::KindCode(p.session.Kind()), c.held == kMessage ? 1
                                                     : c.held == kWav   ? 2
                                                                        : 0);

    RunToEnd();
    ASSERT_FALSE(p.transport.Playing);
    EXPECT_TRUE(p.TransparentButton_VidoeFormat->isEnabled());
    EXPECT_TRUE(controller->TransparentButtonFormat->isEnabled());
    EXPECT_TRUE(p.TransparentButton_Play->isEnabled()) << "what was held plays again";
    // Now the same click opens the dialog (taking the answer queued above).
    QTest::mouseClick(format, Qt::LeftButton, {}, format->rect().center());
    // After the end, the same click opens one dialog and uses up the queued answer.
    EXPECT_EQ(user.modals().size(), 1u);
    EXPECT_TRUE(user.allAnswersUsed());
    EXPECT_TRUE(user.boxes().empty());
  }
}

// The level meter shows what plays and rests at 0 once the playback has ended, at its end or by
// Stop, and stays there.
TEST_F(PanelPlayback, TheLevelMeterRestsOnceAPlaybackEnds) {
  // A steady output level, so the meter has something to show whenever it looks.
  ASSERT_TRUE(olvmixer::MixerSetLevelSource(olvmixer::kOutputLevel, [] { return 12000u; }));
  // The guard restores the default level source on every exit, including a failed assertion
  // returning from the test.
  const auto usualLevels =
      qScopeGuard([] { olvmixer::MixerSetLevelSource(olvmixer::kOutputLevel, {}); });
  const std::string wav = SoxWav("meter.wav", 1.5);
  ASSERT_FALSE(wav.empty());
  const struct {
    const char* name;
    bool message;  // else the WAV
    bool stop;     // else played to its end
  } cases[] = {
      {"message, to its end", true, false},
      {"message, stopped", true, true},
      {"WAV, to its end", false, false},
      {"WAV, stopped", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app::TSKYVANE& p = Create(0);
    if (c.message) {
      ASSERT_NO_FATAL_FAILURE(HoldMessage());
    } else {
      HoldWav(wav);
    }
    Play();
    ASSERT_TRUE(p.transport.Playing);
    Step(500);
    // While playing, the meter shows the steady source's 12000.
    EXPECT_EQ(p.dbmeter1->Position(), 12000) << "the meter shows the output while playing";
    if (c.stop) {
      Stop();
      // The short step lets events posted by Stop run before the meter is checked.
      Step(50);
    } else {
      RunToEnd();
    }
    EXPECT_FALSE(p.transport.Playing);
    EXPECT_EQ(p.dbmeter1->Position(), 0);
    // A further second checks that no later update raises the meter again.
    Step(1000);
    EXPECT_EQ(p.dbmeter1->Position(), 0);
    EXPECT_TRUE(user.boxes().empty());
  }
}

}  // namespace
