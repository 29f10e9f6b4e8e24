/*
 * Tests the mixer interface against the virtual mixer and against the ALSA backend. The fixture
 * points the interface at the virtual mixer and records the lParam of each posted control-change
 * message. It also gives the speaker and mic faders known values, and delivered() drains the queue
 * between steps. The tests show that control 0 is the speaker fader, 1 the mic fader, 2 the input
 * meter and 3 the output meter. The meters read either an installed level source or the open wave
 * devices. The ALSA tests open cards that do not exist and check that nothing is printed and that
 * every call afterwards is refused.
 */
#include "olvmixer/OlvMixer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdlib>
#include <chrono>
#include <thread>
#include <vector>

#include "olvmixer/AlsaMixer.h"
#include "olvmixer/MixerLevels.h"
#include "olvmixer/MixerSystem.h"
#include "olvmixer/VirtualMixer.h"
#include "platform/ManualClock.h"
#include "support/StderrCapture.h"
#include "waveio/VirtualSoundCard.h"
#include "waveio/WaveIn.h"
#include "waveio/WaveOut.h"

namespace {

using olvmixer::Fader;

// A single QCoreApplication is shared by all tests and made on first use; argc and argv are static
// because Qt keeps references to them for the application's lifetime.
QCoreApplication& app() {
  static int argc = 1;
  static char name[] = "olvmixer_tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication instance(argc, argv);
  return instance;
}

// A window that keeps every mixer notification it receives.
class MixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app();
    olvmixer::setMixerDevice(&olvmixer::virtualMixer());  // never the machine's own mixer
    // The lParam carries the id of the control that changed, so each test can compare the sequence
    // of ids it expects.
    window.map().on(olvmixer::MM_MIXM_CONTROL_CHANGE,
                    [this](platform::Message& m) { notified.push_back(m.lParam); });
    // Known starting values that later checks rely on, such as the mic staying at 16 while the
    // mixer is closed.
    olvmixer::virtualMixer().setFromOutside(Fader::Speaker, 24);
    olvmixer::virtualMixer().setFromOutside(Fader::Mic, 16);
  }
  void TearDown() override {
    // Closing is harmless when nothing is open, so every test can end this way. Clearing both
    // level sources keeps a source installed by one test from reaching the next.
    olvmixer::MixerClose();
    olvmixer::MixerSetLevelSource(olvmixer::kInputLevel, {});
    olvmixer::MixerSetLevelSource(olvmixer::kOutputLevel, {});
  }
  std::vector<intptr_t> delivered() {
    // Clearing first makes the result hold only the messages posted since the previous call; tests
    // call this once right after opening to drop whatever the open itself posted.
    notified.clear();
    platform::ProcessPostedMessages();
    return notified;
  }

  platform::MessageWindow window;
  std::vector<intptr_t> notified;
};

TEST_F(MixerTest, OpensOnceAtATime) {
  EXPECT_NE(olvmixer::MixerOpen(&window), 0u);
  // A second open while the first is still open is refused with 0.
  EXPECT_EQ(olvmixer::MixerOpen(&window), 0u);
  olvmixer::MixerClose();
  olvmixer::MixerClose();  // closing twice is harmless
  EXPECT_NE(olvmixer::MixerOpen(&window), 0u);
}

TEST_F(MixerTest, BuiltInMixerWhenAskedFor) {
  // With no device set, the mixer is chosen from the CORVANA_DEVICES setting written below.
  olvmixer::setMixerDevice(nullptr);  // the automatic choice
  // "builtin:2" asks for two test-pattern cameras; the mixer stays the built-in one.
  struct Case {
    const char* setting;
    uint32_t volume;
  };
  for (const Case& c : {Case{"builtin", 9}, Case{"builtin:2", 11}}) {
    SCOPED_TRACE(c.setting);
    ASSERT_EQ(setenv("CORVANA_DEVICES", c.setting, 1), 0);
    ASSERT_NE(olvmixer::MixerOpen(&window), 0u);
    delivered();
    ASSERT_TRUE(olvmixer::virtualMixer().setFromOutside(Fader::Speaker, c.volume));
    // The speaker change arrives as id 0 and is read back through control 0.
    EXPECT_EQ(delivered(), std::vector<intptr_t>{0});
    EXPECT_EQ(olvmixer::MixerGetValue(0), c.volume);
    olvmixer::MixerClose();
  }
  // Leaves the setting at the plain built-in value for the tests that follow.
  ASSERT_EQ(setenv("CORVANA_DEVICES", "builtin", 1), 0);
}

TEST_F(MixerTest, ClosedMixerAnswersNothing) {
  EXPECT_EQ(olvmixer::MixerGetRange(0), 0u);
  EXPECT_EQ(olvmixer::MixerGetValue(1), 0u);
  EXPECT_EQ(olvmixer::MixerSetValue(1, 3), 0u);
  // The refused set never reached the virtual mixer, so the mic keeps the 16 from SetUp.
  EXPECT_EQ(olvmixer::virtualMixer().value(Fader::Mic), 16u);
}

TEST_F(MixerTest, RangesOfTheFourControls) {
  ASSERT_NE(olvmixer::MixerOpen(&window), 0u);
  const struct {
    uint32_t id;
    uint32_t steps;
  } cases[] = {{0, 32}, {1, 32}, {2, 32768}, {3, 32768}, {4, 0}, {0xFFFFFFFF, 0}};
  for (const auto& c : cases) EXPECT_EQ(olvmixer::MixerGetRange(c.id), c.steps) << c.id;
}

TEST_F(MixerTest, SetValueStoresClampsAndNotifiesRealChanges) {
  ASSERT_NE(olvmixer::MixerOpen(&window), 0u);
  delivered();
  EXPECT_NE(olvmixer::MixerSetValue(1, 7), 0u);
  EXPECT_EQ(olvmixer::MixerGetValue(1), 7u);
  EXPECT_EQ(delivered(), std::vector<intptr_t>{1});

  // A nonzero result only means the value was accepted; a message is posted only when the stored
  // value actually changes.
  EXPECT_NE(olvmixer::MixerSetValue(1, 7), 0u);  // same value: set, but nothing changed
  EXPECT_TRUE(delivered().empty());

  EXPECT_NE(olvmixer::MixerSetValue(0, 1000), 0u);  // beyond the range: the top step
  // The top step is the range minus one: 32 - 1 = 31.
  EXPECT_EQ(olvmixer::MixerGetValue(0), 31u);
  EXPECT_EQ(delivered(), std::vector<intptr_t>{0});

  EXPECT_EQ(olvmixer::MixerSetValue(2, 5), 0u);  // meters are read only
  EXPECT_EQ(olvmixer::MixerSetValue(9, 5), 0u);
}

TEST_F(MixerTest, ChangesFromOutsideReachTheWindowWhileOpen) {
  ASSERT_NE(olvmixer::MixerOpen(&window), 0u);
  delivered();
  ASSERT_TRUE(olvmixer::virtualMixer().setFromOutside(Fader::Mic, 3));
  ASSERT_TRUE(olvmixer::virtualMixer().setFromOutside(Fader::Speaker, 30));
  // Outside changes arrive in the order they were made: mic and then speaker give {1, 0}.
  EXPECT_EQ(delivered(), (std::vector<intptr_t>{1, 0}));
  EXPECT_EQ(olvmixer::MixerGetValue(1), 3u);
  EXPECT_EQ(olvmixer::MixerGetValue(0), 30u);
  // Unlike MixerSetValue, an outside set past the top step is refused rather than clamped.
  EXPECT_FALSE(olvmixer::virtualMixer().setFromOutside(Fader::Mic, 32));

  olvmixer::MixerClose();
  ASSERT_TRUE(olvmixer::virtualMixer().setFromOutside(Fader::Mic, 4));
  // After close, changes to the device no longer post anything to the window.
  EXPECT_TRUE(delivered().empty());
}

TEST_F(MixerTest, MetersReadTheirLevelSources) {
  ASSERT_NE(olvmixer::MixerOpen(&window), 0u);
  EXPECT_EQ(olvmixer::MixerGetValue(3), 0u);  // nothing playing
  uint32_t out = 1234;
  // The lambda captures `out` by reference, so each reading calls it again and sees the current
  // value.
  ASSERT_TRUE(olvmixer::MixerSetLevelSource(olvmixer::kOutputLevel, [&] { return out; }));
  EXPECT_EQ(olvmixer::MixerGetValue(3), 1234u);
  out = 40000;  // beyond the meter's range
  // Readings are clamped to the meter's top value, 32768 - 1.
  EXPECT_EQ(olvmixer::MixerGetValue(3), 32767u);
  ASSERT_TRUE(olvmixer::MixerSetLevelSource(olvmixer::kInputLevel, [] { return 77u; }));
  EXPECT_EQ(olvmixer::MixerGetValue(2), 77u);
  // Only the two meter ids accept a level source.
  EXPECT_FALSE(olvmixer::MixerSetLevelSource(olvmixer::kMicVolume, [] { return 1u; }));
  olvmixer::MixerClose();
  // A closed mixer reads 0 even while a source is still installed.
  EXPECT_EQ(olvmixer::MixerGetValue(3), 0u);
}

// Waits in real time, at most ten seconds as a safety net, until the input level satisfies `ok`.
template <typename Ok>
bool levelBecomes(Ok ok) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    // Polls the input meter about once per millisecond.
    if (ok(olvmixer::MixerGetValue(2))) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

TEST_F(MixerTest, MetersFollowTheOpenWaveDevices) {
  platform::ManualClock clock;
  waveio::VirtualSoundCard card(clock);
  // A tone of amplitude 12000 on the card's input; the input meter is expected to read about that
  // value.
  card.setInputTone(500.0, 12000);
  ASSERT_NE(olvmixer::MixerOpen(&window), 0u);
  EXPECT_EQ(olvmixer::MixerGetValue(2), 0u);  // no device open
  EXPECT_EQ(olvmixer::MixerGetValue(3), 0u);

  std::unique_ptr<waveio::WaveIn> in;
  ASSERT_EQ(waveio::WaveIn::open(
                in, 0, waveio::WaveFormat::pcm(8000, 16), [](const uint8_t*, uint32_t) {}, 0, card),
            waveio::WaveResult::Ok);
  ASSERT_EQ(in->start(), waveio::WaveResult::Ok);
  std::unique_ptr<waveio::WaveOut> out;
  ASSERT_EQ(waveio::WaveOut::open(out, 0, waveio::WaveFormat::pcm(8000, 16), nullptr, card),
            waveio::WaveResult::Ok);
  // One second of a square wave of 9000 playing.
  std::vector<int16_t> square(8000);
  // The sign flips every 8 samples, so one period is 16 samples, which is 500 Hz at 8000
  // samples/s: samples 0..7 are -9000 and 8..15 are +9000.
  for (size_t i = 0; i < square.size(); ++i) square[i] = (i / 8) % 2 ? 9000 : -9000;
  waveio::WaveHeader header;
  header.lpData = reinterpret_cast<uint8_t*>(square.data());
  // Two bytes per 16-bit sample: 8000 samples make 16000 bytes.
  header.dwBufferLength = static_cast<uint32_t>(square.size() * 2);
  ASSERT_EQ(out->prepareHeader(&header), waveio::WaveResult::Ok);
  ASSERT_EQ(out->write(&header), waveio::WaveResult::Ok);

  // Sound time moves only when the manual clock is advanced; settle lets the card process up to
  // that time.
  clock.advance(200);
  ASSERT_TRUE(card.settle());
  // The card may take a moment of real time to act on the stream it just started.
  EXPECT_TRUE(levelBecomes([](uint32_t v) { return v > 0; }));
  EXPECT_NEAR(static_cast<double>(olvmixer::MixerGetValue(2)), 12000.0, 2.0);
  // The output meter reads the square wave's magnitude of 9000.
  EXPECT_EQ(olvmixer::MixerGetValue(3), 9000u);

  card.setInputSilence();
  clock.advance(200);
  ASSERT_TRUE(card.settle());
  // Once the input is silent, the input meter falls back to 0.
  EXPECT_TRUE(levelBecomes([](uint32_t v) { return v == 0; }));

  // A source put in place wins over the devices.
  ASSERT_TRUE(olvmixer::MixerSetLevelSource(olvmixer::kOutputLevel, [] { return 5u; }));
  EXPECT_EQ(olvmixer::MixerGetValue(3), 5u);

  // The output stream is reset and closed while `square` and `header`, which it was given, are
  // still in scope.
  ASSERT_EQ(out->reset(), waveio::WaveResult::Ok);
  ASSERT_EQ(out->close(), waveio::WaveResult::Ok);
  out.reset();
  in.reset();
  olvmixer::MixerSetLevelSource(olvmixer::kOutputLevel, {});
  // With the devices gone and the source cleared, the output meter reads 0 again.
  EXPECT_EQ(olvmixer::MixerGetValue(3), 0u);
}

// A card that is not there is a result for the caller, never lines of ALSA's own on the
// terminal of the user who started the panel.
TEST(AlsaMixerTest, OpeningAMissingCardPrintsNothing) {
  const std::string file = ::testing::TempDir() + "alsa_mixer_stderr.txt";
  // Runs the lambda with stderr sent to the file and returns what was written there; the result is
  // empty when capturing failed.
  const auto printed = corvana::test::CaptureStderr(file, [] {
    for (const char* card : {"hw:97", "default", "nonexistent_card_name"}) {
      // A fresh mixer for each card, so every open starts from the closed state.
      olvmixer::AlsaMixer mixer;
      mixer.open(card);
    }
  });
  ASSERT_TRUE(printed.has_value());
  // "ALSA lib" begins the library's own diagnostic lines; the message shows the full text on
  // failure.
  EXPECT_EQ(printed->find("ALSA lib"), std::string::npos) << *printed;
}

TEST(AlsaMixerTest, MissingCardDoesNotOpen) {
  olvmixer::AlsaMixer mixer;
  EXPECT_FALSE(mixer.open("hw:97"));
  // After a failed open, sizes and values read 0, and setting a value or starting the change watch
  // is refused.
  EXPECT_EQ(mixer.steps(Fader::Speaker), 0u);
  EXPECT_EQ(mixer.value(Fader::Mic), 0u);
  EXPECT_FALSE(mixer.setValue(Fader::Mic, 1));
  EXPECT_FALSE(mixer.start([](Fader) {}));
}

}  // namespace
