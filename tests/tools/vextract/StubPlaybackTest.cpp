// The player stub's playing on its built-in window and sound output and a manual clock: every
// size class and sound kind plays its pictures in order and in time on the message's own clock
// (the buffer timing of the shared message core), the sound plays to its end, and a missing,
// busy, failing or stalled sound device, a pause and a closed window all end well.
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>

#include "MessageTestFiles.h"
#include "StubFixtures.h"
#include "StubMessage.h"
#include "StubPlayback.h"
#include "support/TestName.h"

namespace vextract {
namespace {

using test::Bytes;
using test::MessageShape;

// One line of the picture trace.
struct Shown {
  size_t frame = 0;
  uint32_t frameMs = 0;
  double clockMs = 0;
  double wallMs = 0;
};

std::vector<Shown> ReadTrace(const std::string& path) {
  std::vector<Shown> lines;
  std::ifstream in(path);
  Shown line;
  while (in >> line.frame >> line.frameMs >> line.clockMs >> line.wallMs) lines.push_back(line);
  return lines;
}

// A playback on the built-in devices: the window's waits advance the manual clock, and `onWait`
// sees the clock before each wait (to press keys at given moments).
struct Rig {
  explicit Rig(const StubMessage& message)
      : window(PlanWindow(message.summary.header.width, message.summary.header.height,
                          message.lengthMs()),
               [this](int ms) {
                 if (onWait) onWait(elapsedMs());
                 clock.advanceUs(int64_t{ms} * 1000);
               }),
        playback(message, window, clock) {
    EXPECT_TRUE(dir.isValid());
    EXPECT_TRUE(trace.open(tracePath()));
    playback.traceTo(&trace);
  }
  std::string tracePath() const { return dir.filePath("trace").toStdString(); }
  double elapsedMs() const { return static_cast<double>(clock.nowUs() - startUs) / 1000.0; }

  QTemporaryDir dir;
  ManualStubClock clock;
  const int64_t startUs = clock.nowUs();
  std::function<void(double)> onWait;
  BuiltinWindow window;
  PictureTrace trace;
  StubPlayback playback;
};

StubMessage Read(const MessageShape& shape) {
  StubMessage message = ReadStubMessage(test::BuildMessage(shape));
  EXPECT_EQ(message.state, StubMessage::State::Present) << message.problem;
  EXPECT_EQ(message.frames.size(), static_cast<size_t>(shape.pictures));
  return message;
}

// The sound's length as the message core times it: whole buffers of S bytes, D ms each.
double SoundLengthMs(const StubMessage& message) {
  const auto& timing = *message.soundPlan.timing;
  return messagecore::SoundClockMs(
      messagecore::SoundBufferCount(static_cast<uint32_t>(message.sound.size()), timing.bytes),
      timing.ms);
}

// Every picture shown once, in order, when its time came and at most `lateMs` after.
void ExpectInOrderAndInTime(const std::vector<Shown>& shown, size_t pictures, double lateMs) {
  ASSERT_EQ(shown.size(), pictures);
  for (size_t i = 0; i < shown.size(); ++i) {
    SCOPED_TRACE("picture " + std::to_string(i));
    EXPECT_EQ(shown[i].frame, i);
    EXPECT_GE(shown[i].clockMs + 0.5, shown[i].frameMs);
    EXPECT_LE(shown[i].clockMs, shown[i].frameMs + lateMs);
  }
}

messagecore::AudioFormat Pcm(uint16_t channels, uint32_t rate, uint16_t bits) {
  const uint16_t align = static_cast<uint16_t>(channels * bits / 8);
  return {messagecore::kFormatTagPcm, channels, rate, rate * align, align, bits, 0, 0};
}

struct KindCase {
  const char* name;
  int width, height;
  uint32_t version;
  std::function<Bytes()> sound;  // null: no sound
  std::optional<messagecore::AudioFormat> format;
  double soundMsPerBuffer;  // D as the format's rules give it; 0 without sound
};

const KindCase kKinds[] = {
    {"qcif_v0_gsm8000", 176, 144, 0, [] { return test::WavData("tone8000_gsm.wav"); }, std::nullopt,
     80.0},
    {"qqvga_v1_gsm11025", 160, 120, 1, [] { return test::WavData("sweep11025_gsm.wav"); },
     std::nullopt, 1000.0 * 130 / 2239},
    {"cif_current_gsm", 352, 288, messagecore::kVersionCurrent,
     [] { return test::WavData("sweep11025_gsm.wav"); }, messagecore::kGsmFormat,
     1000.0 * 130 / 2239},
    {"qvga_pcm8_mono", 320, 240, messagecore::kVersionFormatTiming,
     [] { return test::WavData("tone8000_pcm8.wav"); }, Pcm(1, 8000, 8), 40.0},
    {"vga_pcm16_stereo", 640, 480, messagecore::kVersionCurrent,
     [] { return test::WavData("tone22050_stereo16.wav"); }, Pcm(2, 22050, 16),
     1000.0 * 2560 / 88200},
    // Before the format-tag timing, PCM is timed as if it were GSM (S = 130).
    {"cif_v20000_pcm_gsm_timing", 352, 288, messagecore::kVersionFormatBlock,
     [] { return Bytes(16000, 0x80); }, Pcm(1, 8000, 8), 1000.0 / (8000.0 / (130 * 1 / 65))},
    {"vga_silent", 640, 480, messagecore::kVersionCurrent, nullptr, std::nullopt, 0},
    {"qcif_silent_v0", 176, 144, 0, nullptr, std::nullopt, 0},
};

class StubKinds : public testing::TestWithParam<KindCase> {};

TEST_P(StubKinds, PlaysEveryPictureInOrderAndInTimeAndTheWholeSound) {
  const KindCase& c = GetParam();
  MessageShape shape;
  shape.width = c.width;
  shape.height = c.height;
  shape.version = c.version;
  if (c.sound) shape.sound = c.sound();
  shape.format = c.format;
  ASSERT_EQ(test::Pictures(c.width, c.height, shape.pictures).size(), 6u) << "ffmpeg made none";
  const StubMessage message = Read(shape);

  Rig rig(message);
  std::string problem;
  rig.playback.useSound(MakeBuiltinOutput(rig.clock), problem);
  EXPECT_EQ(rig.playback.hasSound(), c.sound != nullptr) << problem;
  if (c.sound) {
    ASSERT_TRUE(message.soundPlan.timing);
    EXPECT_NEAR(message.soundPlan.timing->ms, c.soundMsPerBuffer, 1e-6);
  }
  EXPECT_EQ(rig.playback.run(), StubPlayback::End::Finished);

  ExpectInOrderAndInTime(ReadTrace(rig.tracePath()), 6, 10.0);
  EXPECT_EQ(rig.window.shown(), 6);
  // The picture is drawn at the window's size: 2x for the small class.
  const int scale = c.width <= 176 ? 2 : 1;
  EXPECT_EQ(rig.window.last().width, c.width * scale);
  EXPECT_EQ(rig.window.last().height, c.height * scale);
  // The run lasts as long as the sound takes to hear, plus the pictures due after the sound's
  // end on the message's clock (the same for all but the odd timing of version 0x20000 PCM).
  double expected = 500.0;
  if (c.sound) {
    std::string why;
    const auto source =
        SoundSource::Make(message.sound, message.soundPlan.format, *message.soundPlan.timing, why);
    ASSERT_TRUE(source) << why;
    const double hearingMs = 1000.0 * source->frameCount() / source->layout().rate;
    expected = hearingMs + std::max(0.0, 500.0 - SoundLengthMs(message));
  }
  EXPECT_GE(rig.elapsedMs(), expected - 1);
  EXPECT_LE(rig.elapsedMs(), expected + 20);
}

INSTANTIATE_TEST_SUITE_P(Kinds, StubKinds, testing::ValuesIn(kKinds),
                         [](const auto& info) { return corvana::test::testName(info.param.name); });

// The stub's clock within a buffer is the message core's buffer clock carried on between
// buffers: at each buffer boundary they agree.
TEST(StubSoundSource, ClockAgreesWithTheCoreAtEveryBuffer) {
  for (const KindCase& c : kKinds) {
    if (!c.sound) continue;
    SCOPED_TRACE(c.name);
    MessageShape shape;
    shape.version = c.version;
    shape.sound = c.sound();
    shape.format = c.format;
    const StubMessage message = Read(shape);
    std::string why;
    const auto source =
        SoundSource::Make(message.sound, message.soundPlan.format, *message.soundPlan.timing, why);
    ASSERT_TRUE(source) << why;
    const uint32_t bufferBytes = message.soundPlan.timing->bytes;
    const int buffers =
        messagecore::SoundBufferCount(static_cast<uint32_t>(message.sound.size()), bufferBytes);
    ASSERT_GT(buffers, 0);
    // Frames per buffer, from what a buffer of stored sound decodes to.
    const double framesPerBuffer = static_cast<double>(source->frameCount()) / buffers;
    for (int n = 0; n <= buffers; ++n) {
      const uint64_t frames = static_cast<uint64_t>(std::llround(n * framesPerBuffer));
      EXPECT_NEAR(source->clockMsAt(frames),
                  messagecore::SoundClockMs(n, message.soundPlan.timing->ms), 1.0)
          << "after " << n << " buffers";
    }
  }
}

// A sound output standing in for a device that misbehaves.
class FaultyOutput final : public SoundOutput {
 public:
  enum class Fault { Busy, Stalls, FailsAfterAWhile };
  FaultyOutput(Fault fault, const StubClock& clock) : fault_(fault), clock_(clock) {}
  bool open(const PcmLayout&, std::string& why) override {
    start_ = clock_.nowUs();
    if (fault_ == Fault::Busy) why = "the sound card is busy";
    return fault_ != Fault::Busy;
  }
  uint64_t writable() override { return 1000; }
  int64_t write(std::span<const uint8_t> bytes) override {
    return static_cast<int64_t>(bytes.size() / 2);
  }
  int64_t played() override {
    if (fault_ == Fault::Stalls) return 0;
    const int64_t ms = (clock_.nowUs() - start_) / 1000;
    return ms > 200 ? -1 : ms * 8;
  }
  void stop() override {}
  bool start() override { return true; }

 private:
  Fault fault_;
  const StubClock& clock_;
  int64_t start_ = 0;
};

TEST(StubPlaybackFaults, PicturesPlayOnTheWallClockWhateverTheSoundDeviceDoes) {
  const struct {
    const char* name;
    std::optional<FaultyOutput::Fault> fault;  // none: no output at all (no libasound)
    bool soundAtStart;
    double longestMs;  // the run may take this long at most: never a hang
  } cases[] = {
      {"no sound library", std::nullopt, false, 520},
      {"busy card", FaultyOutput::Fault::Busy, false, 520},
      {"device fails after 200 ms", FaultyOutput::Fault::FailsAfterAWhile, true, 520},
      {"device never moves", FaultyOutput::Fault::Stalls, true, 2600},
  };
  MessageShape shape;
  shape.version = 0;
  shape.sound = test::WavData("tone8000_gsm.wav");
  const StubMessage message = Read(shape);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(message);
    std::string problem;
    rig.playback.useSound(c.fault ? std::make_unique<FaultyOutput>(*c.fault, rig.clock) : nullptr,
                          problem);
    EXPECT_EQ(rig.playback.hasSound(), c.soundAtStart);
    if (!c.soundAtStart) {
      EXPECT_FALSE(problem.empty());
      EXPECT_EQ(problem.find('\n'), std::string::npos);
    }
    EXPECT_EQ(rig.playback.run(), StubPlayback::End::Finished);
    const std::vector<Shown> shown = ReadTrace(rig.tracePath());
    ASSERT_FALSE(shown.empty());
    for (size_t i = 1; i < shown.size(); ++i) EXPECT_GT(shown[i].frame, shown[i - 1].frame);
    EXPECT_EQ(shown.back().frame, 5u);
    EXPECT_LE(rig.elapsedMs(), c.longestMs);
    if (!c.soundAtStart) ExpectInOrderAndInTime(shown, 6, 12.0);
  }
}

TEST(StubPlaybackKeys, SpacePausesAndResumesTheClockAndTheSound) {
  MessageShape shape;
  shape.version = 0;
  shape.sound = test::WavData("tone8000_gsm.wav");
  const StubMessage message = Read(shape);
  Rig rig(message);
  std::string problem;
  rig.playback.useSound(MakeBuiltinOutput(rig.clock), problem);
  int presses = 0;
  rig.onWait = [&](double elapsed) {
    if ((presses == 0 && elapsed >= 250) || (presses == 1 && elapsed >= 1250)) {
      rig.window.queue(WindowEvent::TogglePause);
      ++presses;
    }
  };
  EXPECT_EQ(rig.playback.run(), StubPlayback::End::Finished);
  EXPECT_EQ(presses, 2);
  const std::vector<Shown> shown = ReadTrace(rig.tracePath());
  // On the message's clock nothing moved while paused: every picture still in time.
  ExpectInOrderAndInTime(shown, 6, 10.0);
  // On the wall, the pictures after the pause came a second later.
  for (const Shown& line : shown) {
    if (line.frameMs >= 300) {
      EXPECT_GE(line.wallMs, line.frameMs + 990);
    }
  }
  EXPECT_GE(rig.elapsedMs(), SoundLengthMs(message) + 990);
}

TEST(StubPlaybackKeys, ClosingEndsAtOnce) {
  MessageShape shape;
  shape.sound = test::WavData("sweep11025_gsm.wav");
  const StubMessage message = Read(shape);
  Rig rig(message);
  std::string problem;
  rig.playback.useSound(MakeBuiltinOutput(rig.clock), problem);
  rig.onWait = [&](double elapsed) {
    if (elapsed >= 150) rig.window.queue(WindowEvent::Close);
  };
  EXPECT_EQ(rig.playback.run(), StubPlayback::End::Closed);
  // Seen at the next look: at most the sound's top-up interval later.
  EXPECT_LT(rig.elapsedMs(), 210);
  EXPECT_LE(ReadTrace(rig.tracePath()).size(), 2u);
}

TEST(StubMessageRead, PlainStubHoldsNoneAndADamagedOneSaysWhy) {
  EXPECT_EQ(ReadStubMessage(messagetest::SyntheticStub(32)).state, StubMessage::State::None);

  MessageShape shape;
  shape.sound = test::WavData("sweep11025_gsm.wav");
  const Bytes good = test::BuildMessage(shape);
  const struct {
    const char* name;
    std::function<void(Bytes&)> damage;
    const char* says;
  } cases[] = {
      {"cut short", [](Bytes& b) { b.resize(b.size() - 200); }, "past the end"},
      {"no marker", [](Bytes& b) { b[32] = 'X'; }, "marker"},
      {"picture record longer than the video",
       [](Bytes& b) { messagetest::Put32(b, messagetest::Get32(b, 36 + 8), 0x00FFFFFF); },
       "past the end"},
      {"no file", [](Bytes& b) { b.clear(); }, "marker"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bytes = good;
    c.damage(bytes);
    const StubMessage message = ReadStubMessage(bytes);
    EXPECT_EQ(message.state, StubMessage::State::Broken);
    EXPECT_NE(message.problem.find(c.says), std::string::npos) << message.problem;
    EXPECT_EQ(message.problem.find('\n'), std::string::npos);
  }
  EXPECT_EQ(ReadStubMessage(std::string("/nonexistent/message.exe")).state,
            StubMessage::State::Broken);
}

TEST(StubWindowPlan, SmallPicturesDoubleAndTheTitleGivesTheLength) {
  const struct {
    int width, height;
    uint32_t lengthMs;
    int windowWidth, windowHeight;
    const char* title;
  } cases[] = {
      {176, 144, 5000, 352, 288, "Video message \xE2\x80\x93 0:05"},
      {160, 120, 59600, 320, 240, "Video message \xE2\x80\x93 1:00"},
      {352, 288, 61000, 352, 288, "Video message \xE2\x80\x93 1:01"},
      {320, 240, 0, 320, 240, "Video message \xE2\x80\x93 0:00"},
      {640, 480, 600000, 640, 480, "Video message \xE2\x80\x93 10:00"},
  };
  for (const auto& c : cases) {
    const WindowPlan plan = PlanWindow(c.width, c.height, c.lengthMs);
    EXPECT_EQ(plan.width, c.windowWidth) << c.width;
    EXPECT_EQ(plan.height, c.windowHeight) << c.width;
    EXPECT_EQ(plan.title, c.title);
  }
}

TEST(StubWindowPlan, ResizedWindowKeepsThePictureAspectCentred) {
  const struct {
    int windowWidth, windowHeight;
    StubWindow::Area area;
  } cases[] = {
      {352, 288, {0, 0, 352, 288}},
      {800, 288, {224, 0, 352, 288}},  // wide: bars left and right
      {352, 600, {0, 156, 352, 288}},  // tall: bars above and below
      {1, 1, {0, 0, 1, 1}},
  };
  for (const auto& c : cases) {
    const StubWindow::Area area = FitPicture(176, 144, c.windowWidth, c.windowHeight);
    EXPECT_EQ(area.x, c.area.x);
    EXPECT_EQ(area.y, c.area.y);
    EXPECT_EQ(area.width, c.area.width);
    EXPECT_EQ(area.height, c.area.height);
  }
}

}  // namespace
}  // namespace vextract
