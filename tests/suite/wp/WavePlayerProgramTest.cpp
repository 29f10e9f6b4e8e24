// The wave player program _wp.exe on the built-in sound card, driven as a player drives it:
// its block reports rise one by one, its end comes when the sound has played, a pause holds it,
// stop and close end it, and a reset forgets the sound. Real time: about a second of sound each.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <vector>

#include "platform/MessageWindow.h"
#include "platform/WindowRegistry.h"
#include "support/WindowMessages.h"
#include "wp/WavePlayerProtocol.h"

namespace {

using corvana::test::PumpUntil;

[[maybe_unused]] testing::Environment* const registry =
    testing::AddGlobalTestEnvironment(new corvana::test::PrivateWindowRegistry);

// 35 GSM 6.10 blocks (1.016 s) of a sox-made tone.
std::vector<uint8_t> Sound() {
  QFile file(QString(CORVANA_TEST_DATA) + "/message/sound.wav");
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray wav = file.readAll();
  return std::vector<uint8_t>(wav.begin() + 48, wav.end());
}

struct Report {
  uint32_t message;
  uintptr_t wParam;
  qint64 at;  // ms after the play request
};

class WavePlayerProgram : public testing::Test {
 protected:
  void SetUp() override {
    // Another report window of the same class, found first by class: the reports must go to
    // the window the handle value names, never to it.
    decoy.setFallback([this](platform::Message& m) { decoyReceived.push_back(m.msg); });
    ASSERT_TRUE(platform::RegisterWindow(&decoy, QString::fromLatin1(wp::kReportWindowClass), {}));
    reports.setFallback([this](platform::Message& m) {
      received.push_back(Report{m.msg, m.wParam, clock.elapsed()});
    });
    ASSERT_TRUE(platform::RegisterWindow(&reports, QStringLiteral("AnyClass"),
                                         QStringLiteral("any title")));
    handle = platform::WindowHandleValue(&reports);
    ASSERT_NE(handle, 0u);
    program.setProgram(QString(CORVANA_PANEL_DIR) + "/" + wp::kProgramName);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start();
    ASSERT_TRUE(program.waitForStarted(10000));
    ASSERT_TRUE(PumpUntil(
        [&] { return !(window = platform::FindWindow({}, wp::kWindowTitle)).isNull(); }, 10000));
    Send(wp::kReset);
    Send(wp::kReportWindow, static_cast<uintptr_t>(handle));
  }
  void TearDown() override {
    EXPECT_TRUE(decoyReceived.empty()) << decoyReceived.size() << " reports went to another window";
    if (program.state() != QProcess::NotRunning) {
      program.kill();
      program.waitForFinished(5000);
    }
  }

  // Requests go from a helper thread, as the player sends them: this thread never handles the
  // reports in the middle of its own request.
  void Send(uint32_t message, uintptr_t wParam = 0) {
    std::async(std::launch::async, [this, message, wParam] {
      platform::SendMessage(window, message, wParam, 0);
    }).get();
  }
  void HandOver(const std::vector<uint8_t>& sound) {
    platform::CopyData data;
    data.dwData = wp::kSoundData;
    data.bytes = sound;
    std::async(std::launch::async, [this, &data] { platform::SendCopyData(window, data); }).get();
  }
  void Play() {
    clock.start();
    Send(wp::kPlay);
  }
  std::vector<uintptr_t> Blocks() const {
    std::vector<uintptr_t> blocks;
    for (const Report& r : received)
      if (r.message == wp::kReportBlocks) blocks.push_back(r.wParam);
    return blocks;
  }
  int Ends() const {
    int ends = 0;
    for (const Report& r : received) ends += r.message == wp::kReportEnd ? 1 : 0;
    return ends;
  }

  platform::MessageWindow decoy;
  std::vector<uint32_t> decoyReceived;
  platform::MessageWindow reports;
  uintptr_t handle = 0;
  std::vector<Report> received;
  QElapsedTimer clock;
  QProcess program;
  platform::RemoteWindow window;
};

TEST_F(WavePlayerProgram, ReportsEveryBlockThenTheEnd) {
  const std::vector<uint8_t> sound = Sound();
  ASSERT_EQ(sound.size(), 35u * wp::kBlockBytes);
  HandOver(sound);
  Play();
  ASSERT_TRUE(PumpUntil([&] { return Ends() > 0; }, 15000));
  const std::vector<uintptr_t> blocks = Blocks();
  ASSERT_EQ(blocks.size(), 35u);
  for (size_t i = 0; i < blocks.size(); ++i) EXPECT_EQ(blocks[i], i + 1) << "report " << i;
  // The end comes after the last block's report, once the whole sound had time to play.
  ASSERT_EQ(received.back().message, wp::kReportEnd);
  EXPECT_EQ(received[received.size() - 2].message, wp::kReportBlocks);
  EXPECT_GE(received.back().at, static_cast<qint64>(34 * wp::kMsPerBlock));
  RecordProperty("end_after_ms", static_cast<int>(received.back().at));
  PumpUntil([] { return false; }, 200);
  EXPECT_EQ(Ends(), 1);

  // Closing ends the program on its own, after answering.
  Send(wp::kClose);
  ASSERT_TRUE(program.waitForFinished(5000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
  EXPECT_FALSE(platform::IsWindow(window));
}

TEST_F(WavePlayerProgram, PauseHoldsAndStopReportsTheEnd) {
  HandOver(Sound());
  Play();
  ASSERT_TRUE(PumpUntil([&] { return Blocks().size() >= 5; }, 15000));
  Send(wp::kPause);
  // Blocks already on their way may still come; then nothing moves.
  PumpUntil([] { return false; }, 300);
  const size_t held = Blocks().size();
  PumpUntil([] { return false; }, 700);
  EXPECT_EQ(Blocks().size(), held);
  EXPECT_EQ(Ends(), 0);
  Send(wp::kContinue);
  ASSERT_TRUE(PumpUntil([&] { return Blocks().size() >= held + 3; }, 5000));
  Send(wp::kStop);
  ASSERT_TRUE(PumpUntil([&] { return Ends() > 0; }, 5000));
  const size_t stoppedAt = Blocks().size();
  EXPECT_LT(stoppedAt, 35u);
  PumpUntil([] { return false; }, 300);
  EXPECT_EQ(Blocks().size(), stoppedAt);
  EXPECT_EQ(Ends(), 1);
}

struct ShortCase {
  const char* name;
  size_t bytes;
  bool reset;  // the wave player is reset after the hand-over
};

class NothingToPlay : public WavePlayerProgram, public testing::WithParamInterface<ShortCase> {};

// Less than one block, or no sound after a reset: the end is reported at once, no block.
TEST_P(NothingToPlay, EndsAtOnce) {
  std::vector<uint8_t> sound = Sound();
  sound.resize(GetParam().bytes);
  HandOver(sound);
  if (GetParam().reset) {
    Send(wp::kReset);
    Send(wp::kReportWindow, handle);
  }
  Play();
  ASSERT_TRUE(PumpUntil([&] { return Ends() > 0; }, 5000));
  EXPECT_TRUE(Blocks().empty());
  EXPECT_LT(received.back().at, 1000);
}

INSTANTIATE_TEST_SUITE_P(WavePlayer, NothingToPlay,
                         testing::Values(ShortCase{"Empty", 0, false},
                                         ShortCase{"ShortOfABlock", 64, false},
                                         ShortCase{"ResetAfterTheSound", 650, true}),
                         [](const testing::TestParamInfo<ShortCase>& info) {
                           return info.param.name;
                         });

}  // namespace
