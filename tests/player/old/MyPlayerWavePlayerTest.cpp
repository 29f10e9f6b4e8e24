// The player with the real wave player program on the built-in sound card: the sound's reports
// move the pictures to the last one and its end raises OnPlayEnd once; Stop ends it early.
// These run in real time (the program plays at the sound's own rate): a second of sound each.
#include "OldPlayerTestKit.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <functional>

#include "support/WindowMessages.h"
#include "wp/WavePlayerProtocol.h"

namespace player {
namespace {

using corvana::test::PumpUntil;

class RealWavePlayer : public testing::Test {
 protected:
  void SetUp() override {
    player =
        std::make_unique<MyPlayer>(nullptr, platform::systemClock(), QString(CORVANA_PANEL_DIR));
    player->resize(176, 144);
    player->OnPlayEnd = [this](QObject*) {
      ++playEnds;
      frameAtEnd = player->FrameIndexNow();
    };
    player->SetFormat(176, 144);
    MessageParts parts;
    parts.video = CyclingRecords(15);
    parts.audio = SoxGsm();  // 35 blocks, 1.016 s
    ASSERT_EQ(player->AnalysisFile(BuildMessage(parts), kHeaderOffset), 1);
    ASSERT_EQ(player->Init(player.get()), 0);
    program = _m_pi.dwProcessId;
    ASSERT_GT(program, 0);
  }
  void TearDown() override {
    player.reset();
    EXPECT_FALSE(ProcessExists(program)) << "the wave player outlived the player";
  }

  std::unique_ptr<MyPlayer> player;
  pid_t program = 0;
  int playEnds = 0;
  int frameAtEnd = -1;
};

TEST_F(RealWavePlayer, PlaysToTheEndWithTheSound) {
  QElapsedTimer timer;
  timer.start();
  ASSERT_TRUE(player->Play());
  ASSERT_TRUE(PumpUntil([&] { return playEnds > 0; }, 15000)) << "no end within 15 s";
  const qint64 took = timer.elapsed();
  EXPECT_EQ(frameAtEnd, 14);
  // The sound is 35 blocks of 29 ms: the end cannot come before the last block has played.
  EXPECT_GE(took, static_cast<qint64>(34 * wp::kMsPerBlock));
  PumpUntil([] { return false; }, 300);
  EXPECT_EQ(playEnds, 1);
  // Closing ends the program by itself.
  player->CloseWave();
  int status = 0;
  bool reaped = false;
  EXPECT_TRUE(PumpUntil(
      [&] {
        if (!reaped) reaped = waitpid(program, &status, WNOHANG) == program;
        return reaped;
      },
      5000));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(RealWavePlayer, StopEndsThePlaybackEarly) {
  ASSERT_TRUE(player->Play());
  ASSERT_TRUE(PumpUntil([&] { return player->FrameIndexNow() >= 3; }, 15000));
  player->Stop();
  const int stoppedAt = player->FrameIndexNow();
  ASSERT_TRUE(PumpUntil([&] { return playEnds > 0; }, 5000)) << "no end after Stop";
  EXPECT_LT(frameAtEnd, 14);
  PumpUntil([] { return false; }, 300);
  EXPECT_EQ(playEnds, 1);
  EXPECT_EQ(player->FrameIndexNow(), stoppedAt);  // reports after Stop move nothing
}

// Another wave player runs already (a stand-in window of this process, which a lookup by title
// finds first): Init takes the window of the program it started, and sends the other nothing.
TEST(RealWavePlayerBesideAnother, InitTakesTheWindowOfTheProgramItStarted) {
  FakeWavePlayer other;
  MyPlayer player(nullptr, platform::systemClock(), QString(CORVANA_PANEL_DIR));
  player.resize(176, 144);
  player.SetFormat(176, 144);
  MessageParts parts;
  parts.video = CyclingRecords(3);
  parts.audio = SoxGsm();
  ASSERT_EQ(player.AnalysisFile(BuildMessage(parts), kHeaderOffset), 1);
  ASSERT_EQ(player.Init(&player), 0);
  const pid_t started = _m_pi.dwProcessId;
  ASSERT_GT(started, 0);
  const platform::RemoteWindow first =
      platform::FindWindow(QString(), QString::fromLatin1(wp::kWindowTitle));
  ASSERT_EQ(first, platform::WindowFromHandleValue(platform::WindowHandleValue(&other.window)))
      << "the other one comes first in a lookup by title";
  EXPECT_EQ(static_cast<pid_t>(platform::WindowHandleValue(player.waveWindow()) >> 32), started);
  EXPECT_TRUE(other.received.empty()) << other.received.size() << " messages to the other one";
}

}  // namespace
}  // namespace player
