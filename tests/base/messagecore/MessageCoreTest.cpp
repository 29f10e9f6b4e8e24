// The plain message core: every size class and sound kind a message can carry read, placed and
// timed as the players show it, the picture schedule of both clocks, and damaged or cut-off
// files refused with the right problem and never read outside.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "MessageBuilder.h"
#include "messagecore/Check.h"
#include "messagecore/FrameTable.h"
#include "messagecore/PictureTiming.h"
#include "messagecore/SoundTiming.h"

namespace {

using messagecore::AudioFormat;
using messagecore::CheckProblem;
using messagecore::ReadError;
using namespace messagecoretest;

// Builds a PCM wave-format record: format tag 1, block align = channels × bits / 8, byte rate =
// rate × align. Pcm(2, 44100, 16) gives align 4 and 176400 bytes a second, hence 5120 bytes last
// 1000 × 5120 / 176400 ms. The trailing zeros mean no extra bytes and no samples-per-block.
constexpr AudioFormat Pcm(uint16_t channels, uint32_t rate, uint16_t bits) {
  const uint16_t align = static_cast<uint16_t>(channels * bits / 8);
  return AudioFormat{1, channels, rate, rate * align, align, bits, 0, 0};
}

// Picture size, the size class the player expects, and where the picture sits inside it. 160 × 120
// lands in 176 × 144 at (8, 12), which is (176 − 160) / 2 and (144 − 120) / 2, so it is centred.
struct SizeCase {
  const char* name;
  uint16_t width, height;
  int classWidth, classHeight, drawX, drawY;
};

const SizeCase kSizes[] = {
    {"small", 176, 144, 176, 144, 0, 0}, {"small inset", 160, 120, 176, 144, 8, 12},
    {"big", 352, 288, 352, 288, 0, 0},   {"big inset", 320, 240, 352, 288, 16, 24},
    {"vga", 640, 480, 640, 480, 0, 0},   {"own class", 368, 240, 368, 240, 0, 0},
};

// Expected sound plan for one kind of message. The buffer count is whole buffers only: 1365 bytes
// over 130-byte buffers is 10, and the leftover 65 bytes are not counted.
struct SoundCase {
  const char* name;
  uint32_t version;
  std::optional<AudioFormat> block;  // written after the sound (versions from 0x20000)
  uint32_t soundBytes;               // A
  AudioFormat played;                // the format the player opens the device with
  uint32_t bufferBytes;              // S
  double bufferMs;                   // D
  int buffers;                       // A / S
};

// Format assumed for version 0 messages, which carry no block; the table expects 130-byte buffers
// of 80 ms from it.
const AudioFormat kGsm8000{0x31, 1, 8000, 1625, 65, 0, 2, 320};
const SoundCase kSounds[] = {
    {"gsm 8000 assumed (version 0)", 0, std::nullopt, 650, kGsm8000, 130, 80.0, 5},
    {"gsm 11025 assumed (version 1)", 1, std::nullopt, 650, messagecore::kGsmFormat, 130,
     1000.0 * 130 / 2239, 5},
    {"gsm block, timed as gsm (0x20000)", 0x20000, messagecore::kGsmFormat, 1300,
     messagecore::kGsmFormat, 130, 1000.0 * 130 / 2239, 10},
    {"gsm block with a tail (current)", 0x20200, messagecore::kGsmFormat, 1365,
     messagecore::kGsmFormat, 130, 1000.0 * 130 / 2239, 10},
    {"pcm 8000 u8 mono (0x20100)", 0x20100, Pcm(1, 8000, 8), 320 * 6 + 100, Pcm(1, 8000, 8), 320,
     40.0, 6},
    {"pcm 11025 s16 mono", 0x20200, Pcm(1, 11025, 16), 640 * 4 + 100, Pcm(1, 11025, 16), 640,
     1000.0 * 640 / 22050, 4},
    {"pcm 22050 s16 stereo", 0x20200, Pcm(2, 22050, 16), 2560 * 3 + 40, Pcm(2, 22050, 16), 2560,
     1000.0 * 2560 / 88200, 3},
    {"pcm 44100 s16 stereo", 0x20200, Pcm(2, 44100, 16), 5120 * 2 + 8, Pcm(2, 44100, 16), 5120,
     1000.0 * 5120 / 176400, 2},
    {"pcm 16000 s16 mono", 0x20200, Pcm(1, 16000, 16), 1280 * 3, Pcm(1, 16000, 16), 1280, 40.0, 3},
    {"pcm 48000 s16 stereo", 0x20200, Pcm(2, 48000, 16), 7680 * 2, Pcm(2, 48000, 16), 7680, 40.0,
     2},
    {"pcm 6000 u8 mono", 0x20200, Pcm(1, 6000, 8), 960, Pcm(1, 6000, 8), 320, 1000.0 * 320 / 6000,
     3},
    // Before 0x20100 every format is timed as GSM: 2-byte blocks give 4-byte divisors.
    {"pcm s16 timed as gsm (0x20000)", 0x20000, Pcm(1, 8000, 16), 520, Pcm(1, 8000, 16), 130, 0.25,
     4},
};

// Picture times in ms. The last, 1000, becomes lastFrameMs, and the close pairs (40/50, 400/410)
// exercise pictures that become due within one buffer.
const std::vector<uint32_t> kTimes = {0, 40, 50, 120, 200, 400, 410, 1000};

// Every size class with every sound kind: the check's summary, where the picture is shown, the
// sound plan, and when each picture comes on the sound clock.
TEST(MessageCore, EverySizeClassAndSoundKindIsReadPlacedAndTimed) {
  for (const SizeCase& size : kSizes) {
    for (const SoundCase& sound : kSounds) {
      SCOPED_TRACE(std::string(size.name) + ", " + sound.name);
      MessageShape shape;
      shape.width = size.width;
      shape.height = size.height;
      shape.version = sound.version;
      shape.frameTimes = kTimes;
      shape.soundBytes = sound.soundBytes;
      // The rows without a block are versions 0 and 1, for which BuildMessage writes no format
      // block at all.
      if (sound.block) shape.formatBlock = BlockOf(*sound.block);
      const Bytes file = BuildMessage(shape);

      const auto checked = messagecore::CheckMessage(file);
      ASSERT_TRUE(checked) << checked.error().text;
      const messagecore::MessageSummary& s = checked.value();
      EXPECT_EQ(s.headerOffset, kHeaderAt);
      EXPECT_FALSE(s.empty);
      EXPECT_EQ(s.frameCount, kTimes.size());
      EXPECT_EQ(s.firstFrameMs, 0u);
      EXPECT_EQ(s.lastFrameMs, 1000u);
      EXPECT_EQ(s.audioBytes, sound.soundBytes);

      // Placement depends only on the picture size, not on the file.
      const messagecore::Placement place = messagecore::PlaceInOwnClass(size.width, size.height);
      EXPECT_EQ(place.classWidth, size.classWidth);
      EXPECT_EQ(place.classHeight, size.classHeight);
      EXPECT_EQ(place.drawX, size.drawX);
      EXPECT_EQ(place.drawY, size.drawY);

      const messagecore::MessageReader reader(file);
      const auto video = reader.videoData(s.header);
      ASSERT_TRUE(video);
      std::span<const uint8_t> block;
      // The block is read only when the version reads one and there is sound. Otherwise the span
      // stays empty, and PlanSound uses the format the version assumes.
      if (s.traits.readsFormatBlock && s.header.audioLength > 0)
        block = reader.formatBlock(s.header)->bytes;
      const messagecore::SoundPlan plan = messagecore::PlanSound(s.header.version, block);
      EXPECT_EQ(plan.format, sound.played);
      ASSERT_TRUE(plan.timing);
      EXPECT_EQ(plan.timing->bytes, sound.bufferBytes);
      EXPECT_NEAR(plan.timing->ms, sound.bufferMs, 1e-9);
      const int buffers = messagecore::SoundBufferCount(s.audioBytes, plan.timing->bytes);
      EXPECT_EQ(buffers, sound.buffers);

      // Length counts picture bytes without the 8-byte record head. The first picture byte is
      // VideoRecords' fill, 0x40 + k, which proves each record maps to its own picture.
      const messagecore::FrameTable frames =
          messagecore::BuildFrameTable(video.value(), s.header.version);
      ASSERT_EQ(frames.size(), kTimes.size());
      for (size_t k = 0; k < frames.size(); ++k) {
        EXPECT_EQ(frames[k].Time, kTimes[k]);
        EXPECT_EQ(frames[k].Length, shape.pictureBytes);
        EXPECT_EQ(frames[k].picture()[0], 0x40 + k);
      }

      // The sound clock for every buffer the sound fills: each picture comes at the first
      // clock time that reaches its time, in order, none twice.
      messagecore::PictureSchedule schedule(frames, messagecore::PictureSchedule::Mode::Sound);
      // −1 marks a picture never shown on the sound clock.
      std::vector<int> shownAt(frames.size(), -1);
      int lastFrame = -1;
      // b runs to buffers inclusive: the clock is sampled at every buffer boundary, including the
      // end of the last buffer.
      for (int b = 0; b <= buffers; ++b) {
        const uint32_t clock = messagecore::SoundClockMs(b, plan.timing->ms);
        // Takes every step due at this clock before moving to the next buffer.
        while (const auto step = schedule.next(clock)) {
          ASSERT_GT(step->frame, lastFrame);
          lastFrame = step->frame;
          shownAt[static_cast<size_t>(step->frame)] = b;
        }
      }
      const uint32_t end = messagecore::SoundClockMs(buffers, plan.timing->ms);
      for (size_t k = 0; k < frames.size(); ++k) {
        SCOPED_TRACE("frame " + std::to_string(k));
        // Pictures timed after the sound ends never appear. For gsm 8000 there are 5 buffers of 80
        // ms, ending at 400, so 400 is shown but 410 and 1000 are not.
        if (kTimes[k] > end) {
          EXPECT_EQ(shownAt[k], -1);
          continue;
        }
        ASSERT_GE(shownAt[k], 0);
        const int b = shownAt[k];
        // b must be the first buffer whose clock reaches the picture's time, and BuffersToReach
        // must compute the same b directly.
        EXPECT_GE(messagecore::SoundClockMs(b, plan.timing->ms), kTimes[k]);
        if (b > 0) {
          EXPECT_LT(messagecore::SoundClockMs(b - 1, plan.timing->ms), kTimes[k]);
        }
        EXPECT_EQ(messagecore::BuffersToReach(kTimes[k], plan.timing->ms), b);
      }
      // The schedule counts as finished only once the sound reached the last picture's time, 1000.
      EXPECT_EQ(schedule.finished(end), end >= 1000);
    }
  }
}

// Without sound, BuildMessage writes audio offset 0 and no block. A format is present only below
// 0x20000, where one is assumed rather than read.
TEST(MessageCore, MessageWithoutSoundHasNoFormatAndPlaysOnTheWallClock) {
  for (const uint32_t version : {0u, 1u, 0x20000u, 0x20100u, 0x20200u}) {
    SCOPED_TRACE(version);
    MessageShape shape;
    shape.version = version;
    const auto checked = messagecore::CheckMessage(BuildMessage(shape));
    ASSERT_TRUE(checked) << checked.error().text;
    EXPECT_EQ(checked->audioBytes, 0u);
    EXPECT_EQ(checked->header.audioOffset, 0u);
    EXPECT_FALSE(checked->formatBlockSize);
    EXPECT_EQ(checked->audioFormat.has_value(), version < 0x20000);
  }
}

// One schedule step: the buffer whose clock produced it, the picture, and whether it is drawn. The
// defaulted == lets whole step lists be compared.
struct Step {
  int buffer, frame;
  bool drawn;
  bool operator==(const Step&) const = default;
};

// The sound clock moves a buffer at a time: pictures overtaken within one buffer are decoded
// without being drawn, and the pictures end at the first clock time past the last one's.
TEST(PictureSchedule, SoundClockShowsDuePicturesAndSkipsDrawingTheOvertakenOnes) {
  struct Row {
    const char* name;
    double bufferMs;
    std::vector<Step> steps;
    int finishedAt;
  };
  // 160 is a clock time of the 80 ms buffers: a picture due exactly then does not make its
  // predecessor late.
  const std::vector<uint32_t> times = {0, 40, 50, 120, 160, 400, 410};
  // Tracing the 58.06 ms row: the clocks are 0, 58, 116, 174 and onward. At 58, pictures at 40 and
  // 50 are due; 40 is not drawn because 50 also passed. At 174, 120 is overtaken by 160. 400 comes
  // at buffer 7 (406) and 410 at buffer 8 (464), which is also where the schedule finishes.
  const Row rows[] = {
      {"gsm 11025 (58.06 ms)",
       1000.0 * 130 / 2239,
       {{0, 0, true},
        {1, 1, false},
        {1, 2, true},
        {3, 3, false},
        {3, 4, true},
        {7, 5, true},
        {8, 6, true}},
       8},
      {"gsm 8000 (80 ms)",
       80.0,
       {{0, 0, true},
        {1, 1, false},
        {1, 2, true},
        {2, 3, true},
        {2, 4, true},
        {5, 5, true},
        {6, 6, true}},
       6},
      {"one second buffers",
       1000.0,
       {{0, 0, true},
        {1, 1, false},
        {1, 2, false},
        {1, 3, false},
        {1, 4, false},
        {1, 5, false},
        {1, 6, true}},
       1},
  };
  MessageShape shape;
  shape.frameTimes = times;
  const Bytes file = BuildMessage(shape);
  // The frames come from a built file, with the header read at kHeaderAt, so the table is walked
  // as in a real message.
  const auto video = messagecore::MessageReader(file).videoData(
      messagecore::MessageReader(file).header(kHeaderAt).value());
  const messagecore::FrameTable frames = messagecore::BuildFrameTable(video.value(), shape.version);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    messagecore::PictureSchedule schedule(frames, messagecore::PictureSchedule::Mode::Sound);
    std::vector<Step> steps;
    int finishedAt = -1;
    // Eleven clock times are enough for every row to finish; the latest finishes at buffer 8.
    for (int b = 0; b <= 10; ++b) {
      const uint32_t clock = messagecore::SoundClockMs(b, row.bufferMs);
      while (const auto step = schedule.next(clock)) steps.push_back({b, step->frame, step->draw});
      // Records only the first buffer at which the schedule reports finished.
      if (finishedAt < 0 && schedule.finished(clock)) finishedAt = b;
    }
    EXPECT_EQ(steps, row.steps);
    EXPECT_EQ(finishedAt, row.finishedAt);
  }
}

// Without sound the player looks at the wall clock every few milliseconds and shows at most one
// picture per look, each drawn; the pictures end with the last one shown.
TEST(PictureSchedule, WallClockShowsOneDuePicturePerLookAndDrawsEach) {
  // Only the times matter on the wall clock, so the records carry no picture bytes.
  messagecore::FrameTable frames(4);
  const uint32_t times[] = {0, 40, 50, 120};
  for (size_t k = 0; k < 4; ++k) frames[k].Time = times[k];
  messagecore::PictureSchedule schedule(frames, messagecore::PictureSchedule::Mode::VideoOnly);
  struct Look {
    uint32_t clock;
    int frame;  // -1: none
    bool finished;
  };
  // At 45 only picture 1 is given, though 50 is close. At 200 pictures 2 and 3 are both due, but
  // one look yields only picture 2. The schedule finishes when picture 3, the last, is given at
  // 210.
  const Look looks[] = {{0, 0, false},   {10, -1, false}, {45, 1, false},
                        {200, 2, false}, {210, 3, true},  {220, -1, true}};
  for (const Look& look : looks) {
    SCOPED_TRACE(look.clock);
    const auto step = schedule.next(look.clock);
    EXPECT_EQ(step ? step->frame : -1, look.frame);
    if (step) {
      EXPECT_TRUE(step->draw);
    }
    EXPECT_EQ(schedule.finished(look.clock), look.finished);
  }
  // After a restart behind picture 1, the next look yields picture 2 even at 1000, because a look
  // still gives only one picture.
  schedule.restartAfter(1);
  EXPECT_EQ(schedule.next(1000)->frame, 2);
}

TEST(SoundTiming, ClockBuffersAndSeekRestart) {
  const double gsm = 1000.0 * 130 / 2239;
  struct ClockRow {
    int64_t buffers;
    double ms;
    uint32_t clock;
  };
  // 3 × 58.06 ms gives 174. A negative or NaN buffer length gives 0. 10^10 × 1 ms stops at the
  // largest 32-bit value instead of wrapping.
  const ClockRow clocks[] = {
      {0, gsm, 0},   {3, gsm, 174}, {1, -1.0, 0}, {2, NAN, 0}, {10000000000, 1.0, 0xFFFFFFFFu},
      {7, 80.0, 560}};
  for (const ClockRow& row : clocks) {
    SCOPED_TRACE(row.buffers);
    EXPECT_EQ(messagecore::SoundClockMs(row.buffers, row.ms), row.clock);
  }
  struct ReachRow {
    uint32_t time;
    double ms;
    int64_t buffers;
  };
  // The fewest buffers whose clock reaches the time: 58 ≤ 58.06 needs 1, and 59 needs 2. A buffer
  // length of 0 can never reach 10 ms and gives −1.
  const ReachRow reaches[] = {{0, gsm, 0},   {58, gsm, 1},  {59, gsm, 2},  {174, gsm, 3},
                              {175, gsm, 4}, {80, 80.0, 1}, {81, 80.0, 2}, {10, 0.0, -1}};
  for (const ReachRow& row : reaches) {
    SCOPED_TRACE(row.time);
    EXPECT_EQ(messagecore::BuffersToReach(row.time, row.ms), row.buffers);
  }
  struct SeekRow {
    int recorded, buffers, frames, frame, restart;
  };
  // A recorded buffer within range is used as is, and 12 of 10 buffers gives the last one, 9. With
  // −1 the value is estimated as buffers × frame / frames, rounded down: 10 × 2 / 3 = 6.67 gives
  // 6, and 10 × 3 / 4 = 7.5 gives 7.
  const SeekRow seeks[] = {{5, 10, 4, 2, 5},  {-1, 10, 4, 2, 5}, {-1, 10, 3, 2, 6},
                           {12, 10, 4, 1, 9}, {-1, 10, 4, 3, 7}, {-1, 0, 4, 2, 0},
                           {-1, 10, 1, 0, 0}};
  for (const SeekRow& row : seeks) {
    SCOPED_TRACE(testing::Message() << row.recorded << " " << row.frame);
    EXPECT_EQ(messagecore::SoundBufferAtFrame(row.recorded, row.buffers, row.frames, row.frame),
              row.restart);
  }
  // Whole buffers only: under one buffer gives 0, and a buffer size of 0 gives 0 instead of
  // dividing.
  EXPECT_EQ(messagecore::SoundBufferCount(1365, 130), 10);
  EXPECT_EQ(messagecore::SoundBufferCount(129, 130), 0);
  EXPECT_EQ(messagecore::SoundBufferCount(1365, 0), 0);
}

// The player reads the format block as a wave-format record through its sample size, with the
// extra bytes it announces; the check asks for the whole 20-byte record.
TEST(SoundTiming, FormatBlockAsThePlayerReadsIt) {
  const Bytes pcm = BlockOf(Pcm(1, 11025, 16));
  const Bytes gsm = BlockOf(messagecore::kGsmFormat);
  Bytes gsmWithoutExtra = gsm;
  gsmWithoutExtra[16] = 0;  // cbSize 0: the samples per block field is not counted
  struct Row {
    const char* name;
    Bytes block;
    bool read;
    uint16_t samplesPerBlock;
  };
  // 16 bytes reach the sample size, so the record is read; 14 bytes do not. A GSM record cut to 18
  // bytes announces 2 extra bytes it lacks and is refused. With cbSize 0, samplesPerBlock reads as
  // 0 even though its bytes are present.
  const Row rows[] = {
      {"pcm record of 16 bytes", Bytes(pcm.begin(), pcm.begin() + 16), true, 0},
      {"pcm record of 18 bytes", Bytes(pcm.begin(), pcm.begin() + 18), true, 0},
      {"14 bytes: no sample size", Bytes(pcm.begin(), pcm.begin() + 14), false, 0},
      {"gsm announcing 2 extra bytes it lacks", Bytes(gsm.begin(), gsm.begin() + 18), false, 0},
      {"gsm record", gsm, true, 320},
      {"gsm record with cbSize 0", gsmWithoutExtra, true, 0},
      {"empty", Bytes(), false, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto format = messagecore::ReadPlayerFormatBlock(row.block);
    ASSERT_EQ(format.has_value(), row.read);
    if (format) {
      EXPECT_EQ(format->samplesPerBlock, row.samplesPerBlock);
    }
    // At 0x20200 both formatRead and timing follow whether the block could be read.
    const messagecore::SoundPlan plan = messagecore::PlanSound(0x20200, row.block);
    EXPECT_EQ(plan.formatRead, row.read);
    EXPECT_EQ(plan.timing.has_value(), row.read);
  }
  // Versions before the format block never look at it.
  EXPECT_EQ(messagecore::PlanSound(1, Bytes()).format, messagecore::kGsmFormat);
  // A rate of 0 cannot be timed: no timing, the pictures go by the wall clock.
  AudioFormat zeroRate = Pcm(1, 8000, 16);
  // A rate of 0 leaves the plan without timing, so the pictures go by the wall clock.
  zeroRate.samplesPerSec = 0;
  EXPECT_FALSE(messagecore::PlanSound(0x20200, BlockOf(zeroRate)).timing);
}

// Damaged messages: each is refused with its problem, and the reader's error where a region
// does not fit.
TEST(MessageCore, DamagedMessagesAreRefusedWithTheirProblem) {
  // 1365 sound bytes at the current version make BuildMessage append the format block, so every
  // damaged region below exists in the good file.
  MessageShape base;
  base.soundBytes = 1365;
  const Bytes good = BuildMessage(base);
  const size_t video = kStubSize;
  // Video starts right after the stub, and each record is the 8-byte head plus 12 picture bytes,
  // so 20 bytes.
  const size_t record = 8 + base.pictureBytes;
  struct Row {
    const char* name;
    std::function<Bytes()> make;
    CheckProblem problem;
    ReadError readError;
  };
  // Each row builds its file only when the loop calls make: either a copy of the good file with
  // bytes patched, or a new build from an edited shape.
  auto edited = [&](std::function<void(Bytes&)> edit) {
    return [=] {
      Bytes b = good;
      edit(b);
      return b;
    };
  };
  auto built = [&](std::function<void(MessageShape&)> edit) {
    return [=] {
      MessageShape shape = base;
      edit(shape);
      return BuildMessage(shape);
    };
  };
  // The record rows patch length words: at video + 20 the second record claims 5 bytes, less than
  // its 8-byte head. The third claims 21 while 20 remain. A video length of 43 leaves 3 bytes
  // after two records, short of a head.
  const Row rows[] = {
      {"no marker", edited([](Bytes& b) { b[kMarkerAt + 1] = 'X'; }), CheckProblem::NoMarker,
       ReadError::None},
      {"header area cut off", edited([](Bytes& b) { b.resize(kHeaderAt + 59); }),
       CheckProblem::Unreadable, ReadError::HeaderOutOfRange},
      {"no video", edited([](Bytes& b) { Put32(b, kHeaderAt + 8, 0); }), CheckProblem::Unreadable,
       ReadError::NoVideo},
      {"video past the end", edited([](Bytes& b) { Put32(b, kHeaderAt + 32, 100000); }),
       CheckProblem::Unreadable, ReadError::VideoOutOfRange},
      {"negative sound length", edited([](Bytes& b) { Put32(b, kHeaderAt + 40, 0xFFFFFFBFu); }),
       CheckProblem::Unreadable, ReadError::AudioLengthInvalid},
      {"sound past the end",
       edited([](Bytes& b) { Put32(b, kHeaderAt + 16, uint32_t(b.size()) - 10); }),
       CheckProblem::Unreadable, ReadError::AudioOutOfRange},
      {"format block cut off", edited([](Bytes& b) { b.resize(b.size() - 5); }),
       CheckProblem::Unreadable, ReadError::FormatBlockOutOfRange},
      {"format block of 4 GB", edited([](Bytes& b) { Put32(b, b.size() - 24, 0xFFFFFFFFu); }),
       CheckProblem::Unreadable, ReadError::FormatBlockOutOfRange},
      {"format block of 16 bytes", built([](MessageShape& s) { s.formatBlock.resize(16); }),
       CheckProblem::ShortFormatBlock, ReadError::None},
      {"sample rate 0", built([](MessageShape& s) { Put32(s.formatBlock, 4, 0); }),
       CheckProblem::UnplayableSound, ReadError::None},
      {"sound not whole blocks", built([](MessageShape& s) { s.soundBytes = 1310; }),
       CheckProblem::PartialSoundBlock, ReadError::None},
      {"record shorter than its head", edited([&](Bytes& b) { Put32(b, video + record, 5); }),
       CheckProblem::Unreadable, ReadError::FrameTooShort},
      {"record past the video data",
       edited([&](Bytes& b) { Put32(b, video + 2 * record, record + 1); }),
       CheckProblem::Unreadable, ReadError::FrameOutOfRange},
      {"record head cut off",
       edited([&](Bytes& b) { Put32(b, kHeaderAt + 32, uint32_t(2 * record + 3)); }),
       CheckProblem::Unreadable, ReadError::FrameHeadTruncated},
      {"frames out of order", built([](MessageShape& s) {
         s.frameTimes = {0, 100, 50};
       }),
       CheckProblem::FramesOutOfOrder, ReadError::None},
      {"no frame record", edited([&](Bytes& b) { Put32(b, video, 0); }), CheckProblem::NoFrames,
       ReadError::None},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto checked = messagecore::CheckMessage(row.make());
    // Every damaged file must be refused with the expected problem and read error, and a non-empty
    // one-line text.
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error().problem, row.problem);
    EXPECT_EQ(checked.error().readError, row.readError);
    EXPECT_FALSE(checked.error().text.empty());
    EXPECT_EQ(checked.error().text.find('\n'), std::string::npos);
  }
}

// A stub with the marker and an all-zero header is accepted, but reported as empty.
TEST(MessageCore, EmptyStubIsNoMessage) {
  Bytes stub(kStubSize, 0);
  std::copy_n("VDIM", 4, stub.begin() + kMarkerAt);
  const auto checked = messagecore::CheckMessage(stub);
  ASSERT_TRUE(checked);
  EXPECT_TRUE(checked->empty);
}

// A message cut off at any length is refused: without its marker while the marker is cut, as
// unreadable after that; the frame table of what is left stays inside the bytes.
TEST(MessageCore, EveryCutOffMessageIsRefused) {
  // Every prefix shorter than the whole file is refused. Below kHeaderAt the four marker bytes are
  // incomplete, so the problem is NoMarker; from there on it is Unreadable.
  for (const uint32_t version : {1u, 0x20200u}) {
    MessageShape shape;
    shape.version = version;
    shape.soundBytes = 650;
    const Bytes whole = BuildMessage(shape);
    ASSERT_TRUE(messagecore::CheckMessage(whole));
    for (size_t cut = 0; cut < whole.size(); ++cut) {
      SCOPED_TRACE(testing::Message() << "version " << version << ", " << cut << " bytes");
      const Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
      const auto checked = messagecore::CheckMessage(part);
      ASSERT_FALSE(checked);
      EXPECT_EQ(checked.error().problem,
                cut < kHeaderAt ? CheckProblem::NoMarker : CheckProblem::Unreadable);
      // Walks at most the 60 bytes of the three records. Whatever the walk reports, each frame's
      // bytes must stay inside the span.
      const size_t videoEnd = std::min(part.size(), size_t{kStubSize} + 60);
      if (part.size() > kStubSize) {
        const std::span<const uint8_t> video(part.data() + kStubSize, videoEnd - kStubSize);
        ReadError walk = ReadError::None;
        for (const auto& frame : messagecore::BuildFrameTable(video, version, &walk)) {
          EXPECT_GE(frame.Data, video.data());
          EXPECT_LE(frame.Data + frame.Length, video.data() + video.size());
        }
      }
    }
  }
}

// BuildFrameTable starts every frame as needing its predecessor. MarkSeekPoints probes each
// picture once, in order, and clears the flag where the probe returns 0. An unreadable picture,
// where the probe returns nullopt, keeps 1.
TEST(FrameTable, SeekPointsComeFromTheProbe) {
  MessageShape shape;
  shape.frameTimes = {0, 66, 133, 200};
  const Bytes file = BuildMessage(shape);
  const messagecore::MessageReader reader(file);
  const auto video = reader.videoData(reader.header(kHeaderAt).value());
  messagecore::FrameTable frames = messagecore::BuildFrameTable(video.value(), shape.version);
  ASSERT_EQ(frames.size(), 4u);
  for (const auto& frame : frames) EXPECT_EQ(frame.NeedsPrevious, 1u);
  // Picture 0x41 (the second) cannot be read; the third needs no predecessor.
  std::vector<uint8_t> asked;
  messagecore::MarkSeekPoints(frames, [&](std::span<const uint8_t> picture) {
    asked.push_back(picture[0]);
    EXPECT_EQ(picture.size(), shape.pictureBytes);
    if (picture[0] == 0x41) return std::optional<uint32_t>();
    return std::optional<uint32_t>(picture[0] == 0x42 || picture[0] == 0x40 ? 0 : 1);
  });
  EXPECT_EQ(asked, (std::vector<uint8_t>{0x40, 0x41, 0x42, 0x43}));
  const uint32_t expected[] = {0, 1, 0, 1};
  for (size_t k = 0; k < 4; ++k) EXPECT_EQ(frames[k].NeedsPrevious, expected[k]);
  // The latest seek point at or before the index: frame 3 goes back to 2. Indexes outside the
  // table give −1.
  const int seek[][2] = {{0, 0}, {1, 0}, {2, 2}, {3, 2}, {4, -1}, {-1, -1}};
  for (const auto& row : seek) EXPECT_EQ(messagecore::SeekPointAtOrBefore(frames, row[0]), row[1]);
}

TEST(FrameTable, WalkStopsAtTheFirstRecordThatDoesNotFitAndSaysWhy) {
  MessageShape shape;
  const Bytes records = VideoRecords(shape);
  struct Row {
    size_t keep;
    size_t frames;
    ReadError error;
  };
  // Three records of 20 bytes. One byte short puts the third record out of range. 42 bytes leave 2
  // bytes of its head. An empty span gives no frames and no error.
  const Row rows[] = {{records.size(), 3, ReadError::None},
                      {records.size() - 1, 2, ReadError::FrameOutOfRange},
                      {2 * 20 + 2, 2, ReadError::FrameHeadTruncated},
                      {0, 0, ReadError::None}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.keep);
    // The error starts at NoVideo to show that the walk always overwrites it.
    ReadError error = ReadError::NoVideo;
    const auto frames = messagecore::BuildFrameTable(
        std::span<const uint8_t>(records.data(), row.keep), shape.version, &error);
    EXPECT_EQ(frames.size(), row.frames);
    EXPECT_EQ(error, row.error);
  }
}

TEST(HeaderLocator, FindsTheHeaderInAFileAndNothingWithoutOne) {
  // A folder per process, so parallel runs do not share files.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("messagecore_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::vector<std::string> paths;  // keeps each path's bytes alive for the call
  const auto write = [&](const char* name, const Bytes& bytes) {
    std::ofstream(folder / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    paths.push_back((folder / name).string());
    return paths.back().c_str();
  };
  Bytes late(messagecore::kMarkerScanLimit + 10, 0);
  // The header follows the 4-byte marker. Starting at the limit − 4, it is found, with the header
  // at the limit; one byte later, the marker's last byte lies past the scan and nothing is found.
  std::copy_n("VDIM", 4, late.begin() + messagecore::kMarkerScanLimit - 3);  // M at 200000
  Bytes edge(messagecore::kMarkerScanLimit + 10, 0);
  std::copy_n("VDIM", 4, edge.begin() + messagecore::kMarkerScanLimit - 4);  // M at 199999
  // The default shape places the marker at kMarkerAt, so its header is at kHeaderAt.
  EXPECT_EQ(messagecore::FindHeaderInFile(write("message.exe", BuildMessage({}))), kHeaderAt);
  EXPECT_EQ(messagecore::FindHeaderInFile(write("edge.exe", edge)), messagecore::kMarkerScanLimit);
  EXPECT_FALSE(messagecore::FindHeaderInFile(write("late.exe", late)));
  EXPECT_FALSE(messagecore::FindHeaderInFile(write("empty.exe", Bytes())));
  // A missing file, a directory and a null path all give no header instead of an error.
  EXPECT_FALSE(messagecore::FindHeaderInFile((folder / "missing.exe").string().c_str()));
  EXPECT_FALSE(messagecore::FindHeaderInFile(folder.string().c_str()));
  EXPECT_FALSE(messagecore::FindHeaderInFile(nullptr));
  std::filesystem::remove_all(folder);
}

}  // namespace
