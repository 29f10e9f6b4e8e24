/*
 * Tests TMixer against the built-in virtual mixer, reached through a library wrapper that counts
 * every call, with a manual clock driving the level polling. SetUp points the mixer device at the
 * virtual mixer and presets speaker 24 and mic 16, which the expectations rely on. TearDown closes
 * the library-level mixer and clears both level sources, so no test sees another's state. Each
 * test builds its own TMixer on the fixture's library and clock. Slider stands in for the panel,
 * so the tests can show that a volume change and its echo stop after one round.
 */
#include "audio/mixer/TMixer.h"

#include <gtest/gtest.h>

#include "support/QtTestApplication.h"
#include "olvmixer/MixerLevels.h"
#include "olvmixer/MixerSystem.h"
#include "olvmixer/OlvMixer.h"
#include "olvmixer/VirtualMixer.h"
#include "platform/ManualClock.h"

namespace audio {
namespace {

using olvmixer::Fader;

// The real mixer library (built-in mixer in the tests), with every call counted.
class CountingLibrary : public outside::MixerLibrary {
 public:
  // Each override adds to its counter and then forwards to the real library, so tests can assert
  // that a call was made or skipped.
  uint32_t MixerOpen(platform::WindowHandle window) override {
    ++opens;
    return outside::olvMixerLibrary().MixerOpen(window);
  }
  uint32_t MixerGetRange(uint32_t id) override {
    return outside::olvMixerLibrary().MixerGetRange(id);
  }
  uint32_t MixerGetValue(uint32_t id) override {
    // Counts reads per id, with ids 4 and above sharing slot 4 so the array of 5 is never overrun;
    // tests read slots 0 and 1 for volume reads and slot 3 for output-meter reads.
    ++gets[id < 4 ? id : 4];
    return outside::olvMixerLibrary().MixerGetValue(id);
  }
  uint32_t MixerSetValue(uint32_t id, uint32_t value) override {
    ++sets;
    return outside::olvMixerLibrary().MixerSetValue(id, value);
  }
  void MixerClose() override {
    ++closes;
    outside::olvMixerLibrary().MixerClose();
  }

  // gtest builds a new fixture for each test, so every counter starts at zero in each test.
  int opens = 0, closes = 0, sets = 0;
  int gets[5] = {};
};

// A volume slider as the panel binds it: it takes values from the mixer's change event and,
// only when its value really changes, hands it back to the mixer.
struct Slider {
  TMixer* mixer = nullptr;
  bool mic = true;
  long value = -1;
  int changes = 0;
  void set(long v) {
    // Returning before counting or calling the mixer is what ends the echo: an event carrying the
    // slider's own value changes nothing.
    if (v == value) return;
    value = v;
    ++changes;
    // mixer must be set before a value that differs arrives, because it is dereferenced here.
    if (mic)
      mixer->SetMicVolume(static_cast<unsigned long>(v));
    else
      mixer->SetSpeakerVolume(static_cast<unsigned long>(v));
  }
};

class TMixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The Qt application must exist before any TMixer is built.
    corvana::test::qtApp();
    olvmixer::setMixerDevice(&olvmixer::virtualMixer());  // never the machine's own mixer
    olvmixer::virtualMixer().setFromOutside(Fader::Speaker, 24);
    olvmixer::virtualMixer().setFromOutside(Fader::Mic, 16);
  }
  void TearDown() override {
    olvmixer::MixerClose();
    olvmixer::MixerSetLevelSource(olvmixer::kInputLevel, {});
    olvmixer::MixerSetLevelSource(olvmixer::kOutputLevel, {});
  }

  CountingLibrary library;
  platform::ManualClock clock;
};

// SetMicVolume while closed is dropped entirely: no library call, and the stored volume stays 0
// rather than becoming 5.
TEST_F(TMixerTest, StartsClosedWithTheDefaults) {
  TMixer mixer(nullptr, library, clock);
  EXPECT_FALSE(mixer.MixerOpened());
  EXPECT_EQ(mixer.MonitorInterval(), 1000u);
  EXPECT_FALSE(mixer.MonitorWaveIn());
  EXPECT_FALSE(mixer.MonitorWaveOut());
  EXPECT_EQ(mixer.FaderRange_MIC(), 0u);
  EXPECT_EQ(mixer.MicVolume(), 0u);
  mixer.SetMicVolume(5);  // closed: no library call
  EXPECT_EQ(library.sets, 0);
  EXPECT_EQ(mixer.MicVolume(), 0u);
}

// A second Open returns false without opening the library again, and Close on a closed mixer does
// not close the library a second time.
TEST_F(TMixerTest, OpenTwiceRefusesTheSecond) {
  TMixer mixer(nullptr, library, clock);
  EXPECT_TRUE(mixer.Open());
  EXPECT_FALSE(mixer.Open());
  EXPECT_EQ(library.opens, 1);
  EXPECT_TRUE(mixer.MixerOpened());
  mixer.Close();
  EXPECT_FALSE(mixer.MixerOpened());
  EXPECT_EQ(library.closes, 1);
  mixer.Close();
  EXPECT_EQ(library.closes, 1);
}

// Each range is the library's step count minus one, so the 31 expected for the mic means 32
// library steps. Open raises mic before speaker, with the mixer as sender.
TEST_F(TMixerTest, OpenReportsRangesAsStepsMinusOneAndTheVolumes) {
  TMixer mixer(nullptr, library, clock);
  std::vector<std::pair<char, long>> events;
  mixer.OnMicVolumeChanged = [&](QObject* sender, long v) {
    EXPECT_EQ(sender, &mixer);
    events.emplace_back('m', v);
  };
  mixer.OnSpeakerVolumeChanged = [&](QObject*, long v) { events.emplace_back('s', v); };
  ASSERT_TRUE(mixer.Open());
  EXPECT_EQ(mixer.FaderRange_SPEAKER(), olvmixer::MixerGetRange(0) - 1);
  EXPECT_EQ(mixer.FaderRange_MIC(), olvmixer::MixerGetRange(1) - 1);
  EXPECT_EQ(mixer.MeterRange_WAVE_IN(), olvmixer::MixerGetRange(2) - 1);
  EXPECT_EQ(mixer.MeterRange_WAVE_OUT(), olvmixer::MixerGetRange(3) - 1);
  EXPECT_EQ(mixer.FaderRange_MIC(), 31u);
  EXPECT_EQ(mixer.MeterRange_WAVE_OUT(), 32767u);
  EXPECT_EQ(events, (std::vector<std::pair<char, long>>{{'m', 16}, {'s', 24}}));
  EXPECT_EQ(mixer.MicVolume(), 16u);
  EXPECT_EQ(mixer.SpeakerVolume(), 24u);
}

// With no change handlers assigned, Open reads neither volume, so the stored mic volume stays 0
// instead of the preset 16.
TEST_F(TMixerTest, OpenWithoutEventsReadsNoVolumes) {
  TMixer mixer(nullptr, library, clock);
  ASSERT_TRUE(mixer.Open());
  EXPECT_EQ(library.gets[0] + library.gets[1], 0);
  EXPECT_EQ(mixer.MicVolume(), 0u);
}

// Handlers make Open store 16 and 24, so setting those same values is skipped; each different
// value costs one call and reaches the virtual mixer.
TEST_F(TMixerTest, SettingTheCurrentValueMakesNoLibraryCall) {
  TMixer mixer(nullptr, library, clock);
  mixer.OnMicVolumeChanged = [](QObject*, long) {};
  mixer.OnSpeakerVolumeChanged = [](QObject*, long) {};
  ASSERT_TRUE(mixer.Open());
  mixer.SetMicVolume(16);
  mixer.SetSpeakerVolume(24);
  EXPECT_EQ(library.sets, 0);
  mixer.SetMicVolume(9);
  EXPECT_EQ(library.sets, 1);
  EXPECT_EQ(mixer.MicVolume(), 9u);
  EXPECT_EQ(olvmixer::virtualMixer().value(Fader::Mic), 9u);
  mixer.SetSpeakerVolume(2);
  EXPECT_EQ(library.sets, 2);
  EXPECT_EQ(olvmixer::virtualMixer().value(Fader::Speaker), 2u);
}

TEST_F(TMixerTest, OutsideChangeReachesTheSliderAndTheExchangeEnds) {
  TMixer mixer(nullptr, library, clock);
  Slider mic{&mixer, true};
  Slider speaker{&mixer, false};
  int micEvents = 0;
  mixer.OnMicVolumeChanged = [&](QObject*, long v) {
    ++micEvents;
    mic.set(v);
  };
  mixer.OnSpeakerVolumeChanged = [&](QObject*, long v) { speaker.set(v); };
  ASSERT_TRUE(mixer.Open());
  // Drains posted messages, such as the change notifications the mixer's window receives.
  platform::ProcessPostedMessages();
  ASSERT_EQ(mic.value, 16);
  const int setsAfterOpen = library.sets;
  micEvents = 0;

  // Another program turns the microphone down.
  ASSERT_TRUE(olvmixer::virtualMixer().setFromOutside(Fader::Mic, 5));
  platform::ProcessPostedMessages();
  EXPECT_EQ(micEvents, 1);
  EXPECT_EQ(mic.value, 5);
  EXPECT_EQ(mixer.MicVolume(), 5u);
  EXPECT_EQ(library.sets, setsAfterOpen);  // the slider's echo is the stored value: no call
  platform::ProcessPostedMessages();
  EXPECT_EQ(micEvents, 1);

  // The user moves the slider: one library call, one notification, and it ends there.
  mic.set(11);
  EXPECT_EQ(library.sets, setsAfterOpen + 1);
  platform::ProcessPostedMessages();
  platform::ProcessPostedMessages();
  EXPECT_EQ(micEvents, 2);
  EXPECT_EQ(mic.changes, 3);  // 16 at open, 5 from outside, 11 by the user
  EXPECT_EQ(library.sets, setsAfterOpen + 1);
}

// A hand-built control-change message sent straight to the window while closed raises no event and
// causes no mic read.
TEST_F(TMixerTest, ChangeNotificationIgnoredWhileClosed) {
  TMixer mixer(nullptr, library, clock);
  int events = 0;
  mixer.OnMicVolumeChanged = [&](QObject*, long) { ++events; };
  platform::Message m{TMixer::MM_MIXM_CONTROL_CHANGE, 0, 1, 0};
  mixer.window()->dispatch(m);
  EXPECT_EQ(events, 0);
  EXPECT_EQ(library.gets[1], 0);
}

// Polling with a 100 ms interval and fixed sources (900 in, 450 out): 1000 ms open gives 10 reads;
// no handler means no read at all; 300 ms gives 3; turning monitoring off or closing stops every
// read.
TEST_F(TMixerTest, PollingRaisesLevelEventsOnlyWhenAssignedAndOpen) {
  TMixer mixer(nullptr, library, clock);
  mixer.SetMonitorInterval(100);
  ASSERT_TRUE(olvmixer::MixerSetLevelSource(olvmixer::kInputLevel, [] { return 900u; }));
  ASSERT_TRUE(olvmixer::MixerSetLevelSource(olvmixer::kOutputLevel, [] { return 450u; }));
  std::vector<long> in, out;

  // Closed, with an event: nothing.
  mixer.OnWaveInVolumeChanged = [&](QObject*, long v) { in.push_back(v); };
  mixer.SetMonitorWaveIn(true);
  clock.advance(500);
  EXPECT_TRUE(in.empty());

  ASSERT_TRUE(mixer.Open());
  clock.advance(1000);
  EXPECT_EQ(in, std::vector<long>(10, 900));

  // Open, polling on, no event assigned: no library read at all.
  mixer.SetMonitorWaveOut(true);
  clock.advance(1000);
  EXPECT_EQ(library.gets[3], 0);
  mixer.OnWaveOutVolumeChanged = [&](QObject*, long v) { out.push_back(v); };
  clock.advance(300);
  EXPECT_EQ(out, std::vector<long>(3, 450));

  // Off again: the timers stop.
  in.clear();
  out.clear();
  mixer.SetMonitorWaveIn(false);
  mixer.SetMonitorWaveOut(false);
  clock.advance(1000);
  EXPECT_TRUE(in.empty());
  EXPECT_TRUE(out.empty());

  // Closed again with polling on: nothing.
  mixer.SetMonitorWaveIn(true);
  mixer.Close();
  clock.advance(1000);
  EXPECT_TRUE(in.empty());
}

// Setting the same interval keeps the running period: 60 + 40 ms gives the first poll at 100.
// Changing it to 200 at 160 ms restarts the period from there, so the next poll lands at 360,
// which is 190 + 10 ms later.
TEST_F(TMixerTest, SameMonitorIntervalLeavesTheTimersRunning) {
  TMixer mixer(nullptr, library, clock);
  ASSERT_TRUE(mixer.Open());
  int polls = 0;
  mixer.OnWaveInVolumeChanged = [&](QObject*, long) { ++polls; };
  mixer.SetMonitorInterval(100);
  mixer.SetMonitorWaveIn(true);
  clock.advance(60);
  mixer.SetMonitorInterval(100);  // unchanged: the period goes on
  clock.advance(40);
  EXPECT_EQ(polls, 1);
  clock.advance(60);
  mixer.SetMonitorInterval(200);  // changed: a new period of 200 from now
  clock.advance(190);
  EXPECT_EQ(polls, 1);
  clock.advance(10);
  EXPECT_EQ(polls, 2);
  EXPECT_EQ(mixer.MonitorInterval(), 200u);
}

// The destructor closes the library, so a second TMixer can open again.
TEST_F(TMixerTest, DestructionClosesTheLibrary) {
  {
    TMixer mixer(nullptr, library, clock);
    ASSERT_TRUE(mixer.Open());
  }
  EXPECT_EQ(library.closes, 1);
  TMixer again(nullptr, library, clock);
  EXPECT_TRUE(again.Open());
}

}  // namespace
}  // namespace audio
