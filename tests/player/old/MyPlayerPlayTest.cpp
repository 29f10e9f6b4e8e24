// Playing: video-only on the manual clock (pictures at their times, one frame ends at once, a
// long pause holds), sound mode driven by a stand-in wave player (the order of the hand-over,
// reports after Stop, a wave player that goes away), and starting and ending the wave player
// program.
#include "OldPlayerTestKit.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "support/TestName.h"
#include "wp/WavePlayerProtocol.h"

namespace player {
namespace {

MessageParts VideoOnly(int frames) {
  MessageParts parts;
  parts.video = CyclingRecords(frames);
  return parts;
}

MessageParts WithSound(int frames, size_t soundBytes) {
  MessageParts parts;
  parts.video = CyclingRecords(frames);
  parts.audio = GsmBytes(soundBytes);
  return parts;
}

// The frame due at clock time t among frames at k * 1000 / 15 ms.
int DueFrame(uint32_t t, int frames) {
  int due = 0;
  for (int k = 0; k < frames; ++k)
    if (static_cast<uint32_t>(k * 1000 / 15) <= t) due = k;
  return due;
}

// ---- video only, on the manual clock ---------------------------------------------------------

TEST(OldPlayerVideoOnly, OneFrameEndsOnTheFirstCycle) {
  OldPlayRig rig;
  ASSERT_TRUE(rig.Load(VideoOnly(1)));
  ASSERT_TRUE(rig.player->Play());
  rig.Deliver();
  EXPECT_EQ(rig.playEnds, 1);
  EXPECT_TRUE(rig.endsOnUiThread);
  rig.Step(100);
  EXPECT_EQ(rig.playEnds, 1);
  EXPECT_TRUE(_bDONE.load());
  EXPECT_FALSE(MyPlayerProbe::DrawDibOpen(*rig.player));
  EXPECT_FALSE(MyPlayerProbe::HasDecoder(*rig.player));
}

struct TimeCase {
  const char* name;
  uint32_t at;  // ms after Play
};

class FramesOnTheTickClock : public testing::TestWithParam<TimeCase> {};

// The thread looks at the clock every 20 ms: the frame shown is the one due at its last look.
TEST_P(FramesOnTheTickClock, ShowTheFrameDueAtTheLastLook) {
  OldPlayRig rig;
  ASSERT_TRUE(rig.Load(VideoOnly(15)));
  ASSERT_TRUE(rig.player->Play());
  rig.Deliver();
  rig.Step(GetParam().at);
  const uint32_t lastLook = GetParam().at / 20 * 20;
  // Each look shows at most one frame more.
  const int expected = std::min(DueFrame(lastLook, 15), static_cast<int>(lastLook / 20));
  EXPECT_EQ(rig.player->FrameIndexNow(), expected);
  EXPECT_EQ(rig.playEnds, 0);
}

INSTANTIATE_TEST_SUITE_P(OldPlayer, FramesOnTheTickClock,
                         testing::Values(TimeCase{"At0", 0}, TimeCase{"At19", 19},
                                         TimeCase{"At67", 67}, TimeCase{"At140", 140},
                                         TimeCase{"At500", 500}, TimeCase{"At900", 900}),
                         [](const testing::TestParamInfo<TimeCase>& info) {
                           return info.param.name;
                         });

TEST(OldPlayerVideoOnly, EndsOnceAfterTheLastFrame) {
  OldPlayRig rig;
  ASSERT_TRUE(rig.Load(VideoOnly(15)));
  ASSERT_TRUE(rig.player->Play());
  const uint32_t stepped = rig.StepUntil([&] { return rig.playEnds > 0; }, 2000);
  EXPECT_EQ(rig.playEnds, 1);
  // The last frame is due at 933 ms; the next look after it is at 940.
  EXPECT_GE(stepped, 933u);
  EXPECT_LE(stepped, 941u);
  EXPECT_EQ(rig.player->FrameIndexNow(), 14);
  rig.Step(200);
  EXPECT_EQ(rig.playEnds, 1);
  EXPECT_TRUE(rig.endsOnUiThread);
  EXPECT_TRUE(MyPlayerProbe::Quiet(*rig.player));
}

TEST(OldPlayerVideoOnly, ATwentySecondPauseHoldsThePicture) {
  OldPlayRig rig;
  ASSERT_TRUE(rig.Load(VideoOnly(15)));
  ASSERT_TRUE(rig.player->Play());
  rig.Deliver();
  rig.Step(150);
  const int held = rig.player->FrameIndexNow();
  ASSERT_GT(held, 0);
  rig.player->Pause();
  rig.Step(20000);
  EXPECT_EQ(rig.player->FrameIndexNow(), held);
  EXPECT_EQ(rig.playEnds, 0);
  rig.player->Continue();
  // The next frame comes when its time, counted without the pause, has come (one look late at
  // most).
  const uint32_t due = static_cast<uint32_t>((held + 1) * 1000 / 15);
  const uint32_t stepped = rig.StepUntil([&] { return rig.player->FrameIndexNow() > held; }, 1000);
  EXPECT_EQ(rig.player->FrameIndexNow(), held + 1);
  EXPECT_GE(150 + stepped, due);
  EXPECT_LE(150 + stepped, due + 2 * MyPlayer::kThreadSleepMs + 1);
  rig.StepUntil([&] { return rig.playEnds > 0; }, 2000);
  EXPECT_EQ(rig.playEnds, 1);
}

TEST(OldPlayerVideoOnly, StopEndsTheThreadAndRaisesNothing) {
  OldPlayRig rig;
  ASSERT_TRUE(rig.Load(VideoOnly(15)));
  ASSERT_TRUE(rig.player->Play());
  rig.Step(100);
  rig.player->Stop();
  EXPECT_FALSE(MyPlayerProbe::HasThread(*rig.player));
  EXPECT_FALSE(MyPlayerProbe::DrawDibOpen(*rig.player));
  const int at = rig.player->FrameIndexNow();
  rig.Step(2000);
  EXPECT_EQ(rig.player->FrameIndexNow(), at);
  EXPECT_EQ(rig.playEnds, 0);
}

// ---- Play needs Init ---------------------------------------------------------------------------

struct UnpreparedCase {
  const char* name;
  std::function<void(OldPlayRig&)> before;
};

class PlayUnprepared : public testing::TestWithParam<UnpreparedCase> {};

TEST_P(PlayUnprepared, ReturnsFalseAndStartsNothing) {
  OldPlayRig rig;
  GetParam().before(rig);
  rig.fake->received.clear();
  EXPECT_FALSE(rig.player->Play());
  EXPECT_FALSE(MyPlayerProbe::HasThread(*rig.player));
  EXPECT_TRUE(rig.fake->received.empty());
}

INSTANTIATE_TEST_SUITE_P(
    OldPlayer, PlayUnprepared,
    testing::Values(UnpreparedCase{"NothingLoaded", [](OldPlayRig&) {}},
                    UnpreparedCase{"LoadedWithoutInit",
                                   [](OldPlayRig& rig) {
                                     rig.player->SetFormat(176, 144);
                                     ASSERT_EQ(rig.player->AnalysisFile(
                                                   BuildMessage(WithSound(5, 650)), kHeaderOffset),
                                               1);
                                   }},
                    UnpreparedCase{"ReloadedAfterInit",
                                   [](OldPlayRig& rig) {
                                     ASSERT_TRUE(rig.Load(WithSound(5, 650)));
                                     ASSERT_EQ(rig.player->AnalysisFile(
                                                   BuildMessage(WithSound(5, 650)), kHeaderOffset),
                                               1);
                                   }},
                    UnpreparedCase{"PlayedOnce",
                                   [](OldPlayRig& rig) {
                                     ASSERT_TRUE(rig.Load(WithSound(5, 650)));
                                     ASSERT_TRUE(rig.player->Play());
                                     rig.player->Stop();
                                   }},
                    UnpreparedCase{"InitFailed",
                                   [](OldPlayRig& rig) {
                                     ASSERT_EQ(rig.player->Init(rig.player.get()), -2);
                                   }}),
    [](const testing::TestParamInfo<UnpreparedCase>& info) {
      return corvana::test::testName(info.param.name);
    });

// ---- sound mode with a stand-in wave player
// ------------------------------------------------------

TEST(OldPlayerSound, HandsTheSoundOverInOrder) {
  OldPlayRig rig;
  const MessageParts parts = WithSound(15, 1300);
  ASSERT_TRUE(rig.Load(parts));
  EXPECT_EQ(rig.fake->Ids(), (std::vector<uint32_t>{wp::kReset}));
  ASSERT_TRUE(rig.player->Play());
  EXPECT_EQ(rig.fake->Ids(), (std::vector<uint32_t>{wp::kReset, wp::kReportWindow,
                                                    platform::WM_COPYDATA, wp::kPlay}));
  ASSERT_EQ(rig.fake->copies.size(), 1u);
  EXPECT_EQ(rig.fake->copies[0].dwData, wp::kSoundData);
  EXPECT_EQ(rig.fake->copies[0].bytes, parts.audio);
  EXPECT_NE(rig.fake->received[1].wParam, 0u);
  EXPECT_EQ(rig.fake->received[1].wParam, rig.player->reportHandle());
  EXPECT_FALSE(rig.fake->Reports().isNull());
  EXPECT_FALSE(MyPlayerProbe::HasThread(*rig.player));

  rig.player->Pause();
  rig.player->Continue();
  rig.player->Stop();
  const std::vector<uint32_t> ids = rig.fake->Ids();
  EXPECT_EQ(std::vector<uint32_t>(ids.end() - 3, ids.end()),
            (std::vector<uint32_t>{wp::kPause, wp::kContinue, wp::kStop}));
  rig.player->CloseWave();
  EXPECT_EQ(rig.fake->Ids().back(), wp::kClose);
  EXPECT_TRUE(rig.player->waveWindow().isNull());
}

struct ReportCase {
  uintptr_t blocks;
  int frame;  // the frame shown after a report of `blocks`, reports coming one by one up to it
};

class SoundReports : public testing::TestWithParam<ReportCase> {};

TEST_P(SoundReports, MoveThePictureOneFramePerReport) {
  OldPlayRig rig;
  ASSERT_TRUE(rig.Load(WithSound(15, 2275)));
  ASSERT_TRUE(rig.player->Play());
  for (uintptr_t n = 1; n <= GetParam().blocks; ++n) rig.fake->Report(wp::kReportBlocks, n);
  EXPECT_EQ(rig.player->FrameIndexNow(), GetParam().frame);
  EXPECT_EQ(rig.playEnds, 0);  // reaching the last frame raises nothing in sound mode
}

// Report n stands for trunc(n x 29.0308) ms; frames are at k * 1000 / 15 ms.
INSTANTIATE_TEST_SUITE_P(OldPlayer, SoundReports,
                         testing::Values(ReportCase{1, 0}, ReportCase{2, 0}, ReportCase{3, 1},
                                         ReportCase{5, 2}, ReportCase{10, 4}, ReportCase{33, 14},
                                         ReportCase{35, 14}),
                         [](const testing::TestParamInfo<ReportCase>& info) {
                           return "Blocks" + std::to_string(info.param.blocks);
                         });

TEST(OldPlayerSound, ReportsAfterStop) {
  OldPlayRig rig;
  ASSERT_TRUE(rig.Load(WithSound(15, 2275)));
  ASSERT_TRUE(rig.player->Play());
  for (uintptr_t n = 1; n <= 5; ++n) rig.fake->Report(wp::kReportBlocks, n);
  ASSERT_EQ(rig.player->FrameIndexNow(), 2);
  rig.player->Stop();
  // Progress after Stop does not move the picture...
  for (uintptr_t n = 6; n <= 20; ++n) rig.fake->Report(wp::kReportBlocks, n);
  EXPECT_EQ(rig.player->FrameIndexNow(), 2);
  EXPECT_EQ(rig.playEnds, 0);
  // ...the end still comes once.
  rig.fake->Report(wp::kReportEnd, 0);
  EXPECT_EQ(rig.playEnds, 1);
  rig.fake->Report(wp::kReportEnd, 0);
  EXPECT_EQ(rig.playEnds, 1);
  EXPECT_TRUE(rig.endsOnUiThread);
}

TEST(OldPlayerSound, AWavePlayerGoingAwayEndsThePlaybackOnce) {
  OldPlayRig rig;
  ASSERT_TRUE(rig.Load(WithSound(15, 2275)));
  ASSERT_TRUE(rig.player->Play());
  rig.fake->Report(wp::kReportBlocks, 1);
  rig.clock.advance(MyPlayer::kWatchMs * 4);
  EXPECT_EQ(rig.playEnds, 0);
  rig.fake->Unregister();
  rig.clock.advance(MyPlayer::kWatchMs);
  EXPECT_EQ(rig.playEnds, 1);
  rig.clock.advance(MyPlayer::kWatchMs * 4);
  EXPECT_EQ(rig.playEnds, 1);
  EXPECT_TRUE(rig.player->waveWindow().isNull());
}

TEST(OldPlayerSound, EndReportedOncePerInit) {
  OldPlayRig rig;
  ASSERT_TRUE(rig.Load(WithSound(15, 2275)));
  ASSERT_TRUE(rig.player->Play());
  rig.fake->Report(wp::kReportEnd, 0);
  rig.fake->Report(wp::kReportEnd, 0);
  EXPECT_EQ(rig.playEnds, 1);
  ASSERT_EQ(rig.player->Init(rig.player.get()), 0);
  // Reports arriving before Play (a late one of the playback before) are not this playback's.
  rig.fake->Report(wp::kReportBlocks, 30);
  rig.fake->Report(wp::kReportEnd, 0);
  EXPECT_EQ(rig.playEnds, 1);
  EXPECT_EQ(rig.player->FrameIndexNow(), 0);
  ASSERT_TRUE(rig.player->Play());
  rig.fake->Report(wp::kReportEnd, 0);
  EXPECT_EQ(rig.playEnds, 2);
}

// ---- the wave player program -----------------------------------------------------------------

TEST(OldPlayerWaveProgram, MissingProgramFailsInit) {
  OldPlayRig rig;  // a "Wave-Player" window exists, but the program is not there
  ProgramFolder empty(false);
  MyPlayer player(nullptr, rig.clock, empty.path());
  player.SetFormat(176, 144);
  ASSERT_EQ(player.AnalysisFile(BuildMessage(WithSound(5, 650)), kHeaderOffset), 1);
  EXPECT_EQ(player.Init(&player), -1);
  EXPECT_EQ(_m_pi.dwProcessId, 0);
  EXPECT_TRUE(rig.fake->received.empty());
  EXPECT_FALSE(player.Play());
}

TEST(OldPlayerWaveProgram, AWindowThatNeverComesFailsInitWithinTheBound) {
  OldPlayRig rig(false);  // _wp.exe only sleeps: no window ever comes
  rig.player->SetFormat(176, 144);
  ASSERT_EQ(rig.player->AnalysisFile(BuildMessage(VideoOnly(3)), kHeaderOffset), 1);
  std::atomic<bool> waiting{true};
  std::atomic<uint32_t> advanced{0};
  std::thread mover([&] {
    // The bound is on the player's clock: it passes in steps while Init waits.
    while (waiting) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      if (advanced < 10 * MyPlayer::kWindowWaitMs) {
        rig.clock.advance(250);
        advanced += 250;
      }
    }
  });
  const int result = rig.player->Init(rig.player.get());
  waiting = false;
  mover.join();
  EXPECT_EQ(result, -1);
  EXPECT_GE(advanced.load(), MyPlayer::kWindowWaitMs);
  // The program started for nothing is ended and reaped.
  EXPECT_EQ(_m_pi.dwProcessId, 0);
  EXPECT_FALSE(rig.player->Play());
}

TEST(OldPlayerWaveProgram, InitEndsAndReapsTheEarlierWavePlayer) {
  OldPlayRig rig;
  ASSERT_TRUE(rig.Load(VideoOnly(3)));
  const pid_t first = _m_pi.dwProcessId;
  ASSERT_GT(first, 0);
  ASSERT_TRUE(ProcessExists(first));
  ASSERT_EQ(rig.player->Init(rig.player.get()), 0);
  EXPECT_FALSE(ProcessExists(first));  // gone, and no zombie left behind
  // The stand-in window is still there, so no program is started again.
  EXPECT_EQ(_m_pi.dwProcessId, 0);
}

TEST(OldPlayerWaveProgram, DestructionEndsTheWavePlayer) {
  pid_t started = 0;
  {
    OldPlayRig rig;
    ASSERT_TRUE(rig.Load(VideoOnly(3)));
    started = _m_pi.dwProcessId;
    ASSERT_TRUE(ProcessExists(started));
  }
  EXPECT_FALSE(ProcessExists(started));
  EXPECT_EQ(_m_pi.dwProcessId, 0);
}

}  // namespace

namespace {

// On the real clock: Stop and destruction at random moments of a video-only playback never
// pull the decoder, the frame table or drawing from under the playing thread (the sanitizer
// build reports any use after release). Bounded: 40 short playbacks.
TEST(OldPlayerRealClock, StopAndDestructionWhilePlaying) {
  FakeWavePlayer fake;
  ProgramFolder folder(true);
  MessageParts parts;
  parts.video = CyclingRecords(15);
  const QByteArray message = BuildMessage(parts);
  for (int round = 0; round < 40; ++round) {
    auto player = std::make_unique<MyPlayer>(nullptr, platform::systemClock(), folder.path());
    TakeStandInAsStartedWavePlayer(*player, fake);
    player->resize(176, 144);
    int ends = 0;
    player->OnPlayEnd = [&](QObject*) { ++ends; };
    player->SetFormat(176, 144);
    ASSERT_EQ(player->AnalysisFile(message, kHeaderOffset), 1);
    ASSERT_EQ(player->Init(player.get()), 0);
    ASSERT_TRUE(player->Play());
    std::this_thread::sleep_for(std::chrono::milliseconds(round % 4 * 7));
    if (round % 3 == 0) {
      player->Pause();
      player->Continue();
    }
    if (round % 2 == 0) {
      player->Stop();
      EXPECT_FALSE(MyPlayerProbe::HasThread(*player));
      // A reload after Stop replaces the data the thread read.
      ASSERT_EQ(player->AnalysisFile(message, kHeaderOffset), 1);
    }
    player.reset();
    QCoreApplication::sendPostedEvents();
    EXPECT_LE(ends, 1);
  }
}

}  // namespace
}  // namespace player
