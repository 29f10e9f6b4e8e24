// Playing on the virtual sound card and a manual clock: buffer counts, timing by format and
// version, the end and Stop, video-only playing, the wave device failing, seeks, pausing, the
// drawing thread keeping pictures in step with the sound, and completions that are not ours.
#include "PlayerTestKit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QMessageBox>
#include <QTimer>

#include "h263enc/H263Encoder.h"
#include "platform/DrawDibCanvas.h"
#include "platform/LittleEndian.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <map>

namespace {

constexpr int kFps15 = 15;

// Builds a 176x144 message with `frames` cycling 15-per-second records and `audioBytes` of
// repeated sox GSM; version, size and the written GSM format block keep the MessageParts defaults.
MessageParts SoundMessage(int frames, size_t audioBytes) {
  MessageParts parts;
  parts.video = CyclingRecords(frames);
  parts.audio = GsmBytes(audioBytes);
  return parts;
}

// The order matters: SetFormat before AnalysisFile parses the built bytes from kHeaderOffset, then
// Init opens the sound and decodes the first picture. Deliver drains what Init posted, so every
// test starts from a quiet player with its events handled.
void Load(PlayRig& rig, const MessageParts& parts) {
  rig.player->SetFormat(176, 144);
  ASSERT_EQ(rig.player->AnalysisFile(BuildMessage(parts), kHeaderOffset), 1);
  ASSERT_EQ(rig.player->Init(rig.player.get()), 1);
  rig.Deliver();
}

// ---- sound mode: buffers and timing
// --------------------------------------------------------------

struct BufferCase {
  size_t audioBytes;
  int buffers;
};

class GsmBuffers : public testing::TestWithParam<BufferCase> {};

TEST_P(GsmBuffers, PlaysWholeBuffersAndEndsAfterTheLast) {
  // The buffer size is process-wide, so it is set back to the GSM 130 bytes before the rig is
  // built, and a size left by an earlier test cannot change the count.
  _dwAUDIO_SAMPLE_SIZE = 130;
  PlayRig rig;
  rig.card.setRecordOutput(true);
  Load(rig, SoundMessage(15, GetParam().audioBytes));
  EXPECT_EQ(VMPlayerProbe::AudioBlockCount(*rig.player), GetParam().buffers);
  ASSERT_TRUE(rig.player->Play());
  // Each 130-byte buffer is 640 samples at 11025 Hz.
  const uint32_t lastReturns =
      static_cast<uint32_t>(std::ceil(GetParam().buffers * 640 * 1000.0 / 11025));
  // Stopping 2 ms short of that return: the end must not be raised yet, and at least one buffer is
  // still out on the device.
  rig.Step(lastReturns - 2);
  EXPECT_EQ(rig.playEnds, 0);
  EXPECT_LT(VMPlayerProbe::BlocksDone(*rig.player), GetParam().buffers);
  // The 10 ms limit covers the last return plus delivery of the posted end.
  rig.StepUntil([&] { return rig.playEnds > 0; }, 10);
  EXPECT_EQ(rig.playEnds, 1);
  EXPECT_EQ(VMPlayerProbe::BlocksDone(*rig.player), GetParam().buffers);
  // After the end the wave device is closed and the drawing thread is gone.
  EXPECT_FALSE(VMPlayerProbe::HasWaveOut(*rig.player));
  EXPECT_FALSE(VMPlayerProbe::HasDrawThread(*rig.player));
  // The card records 640 samples per 130-byte buffer, so the sound played is exactly the whole
  // buffers and nothing of the cut part.
  EXPECT_EQ(rig.card.recordedOutput().size(), static_cast<size_t>(GetParam().buffers) * 640);
  // Another 200 ms proves the end is raised once only.
  rig.Step(200);
  EXPECT_EQ(rig.playEnds, 1);
  EXPECT_TRUE(rig.eventsOnUiThread);
}

// The cases are named by their sound length, e.g. "Bytes2275".
INSTANTIATE_TEST_SUITE_P(Player, GsmBuffers,
                         testing::Values(BufferCase{1300, 10}, BufferCase{2275, 17},
                                         BufferCase{130 * 3 + 129, 3}, BufferCase{130 * 40, 40}),
                         [](const testing::TestParamInfo<BufferCase>& info) {
                           return "Bytes" + std::to_string(info.param.audioBytes);
                         });

struct TimingCase {
  const char* name;
  uint32_t version;
  Bytes formatBlock;
  uint32_t sampleSize;
  // D is 1000 x S / bytes per second of the format: 130 / 2239 gives 58.062 ms, 320 bytes of 8-bit
  // 8000 Hz give 40 ms, 640 bytes of 16-bit 11025 Hz (22050 bytes a second) give 29.025 ms.
  double msPerBuffer;   // D, the drawing thread's clock per returned buffer
  uint32_t rate;        // of the opened device
  double msPlayed = 0;  // what a buffer lasts on the device when it differs from D
};

class Timing : public testing::TestWithParam<TimingCase> {};

TEST_P(Timing, BufferSizeAndDurationFollowTheFormat) {
  const TimingCase& c = GetParam();
  _dwAUDIO_SAMPLE_SIZE = 130;
  PlayRig rig;
  MessageParts parts = SoundMessage(8, 12800);
  parts.version = c.version;
  // Frame records use 32-bit length fields only from version 0x20200 up, and 16-bit ones below,
  // matching what the parser expects for that version.
  parts.video = CyclingRecords(8, c.version >= 0x20200);
  parts.formatBlock = c.formatBlock;
  Load(rig, parts);
  // The format decides S: 130 for GSM and the fixed-format versions, 320, 640 or 1280 for the PCM
  // blocks.
  EXPECT_EQ(_dwAUDIO_SAMPLE_SIZE.load(), c.sampleSize);
  EXPECT_NEAR(_dSecPerHdr.load(), c.msPerBuffer, 0.005);
  // The 12800 bytes of sound give 98 buffers of 130, 40 of 320, 20 of 640 and 10 of 1280.
  EXPECT_EQ(VMPlayerProbe::AudioBlockCount(*rig.player), static_cast<int>(12800 / c.sampleSize));
  ASSERT_TRUE(VMPlayerProbe::HasWaveOut(*rig.player));
  EXPECT_EQ(VMPlayerProbe::WaveOut(*rig.player)->format().nSamplesPerSec, c.rate);
  // The end comes after every buffer has played at the device's rate; the pictures follow D
  // times the buffers returned, up to the last buffer before the end.
  ASSERT_TRUE(rig.player->Play());
  // The 20-second limit is far above the longest case, 98 x 58.062 ms, about 5.7 s.
  const uint32_t took = rig.StepUntil([&] { return rig.playEnds > 0; }, 20000);
  EXPECT_EQ(rig.playEnds, 1);
  const double played = c.msPlayed > 0 ? c.msPlayed : c.msPerBuffer;
  const int buffers = VMPlayerProbe::AudioBlockCount(*rig.player);
  // The tolerance is 2 ms plus 1% of the time taken, for the per-step delivery rounding.
  EXPECT_NEAR(took, buffers * played, 2.0 + 0.01 * took);
  // After buffer n returns the drawing clock is n x D, so the last clock the pictures see is
  // (buffers - 1) x D; the loop finds the last frame whose time has come by then, and the player
  // must end on it.
  const auto lastClock = static_cast<uint32_t>((buffers - 1) * c.msPerBuffer);
  int lastDue = 0;
  const auto& frames = VMPlayerProbe::Frames(*rig.player);
  while (lastDue + 1 < static_cast<int>(frames.size()) &&
         frames[static_cast<size_t>(lastDue) + 1].Time <= lastClock)
    ++lastDue;
  EXPECT_EQ(rig.player->VideoFrameIndex(), lastDue);
  // The buffer size is set back so the PCM sizes do not leak into later tests.
  _dwAUDIO_SAMPLE_SIZE = 130;
}

// Worked numbers for the two old-version PCM cases: 8-bit 8000 Hz has align 1, so 8000 / ((1 x
// 130) / 65) = 4000 and D = 0.25 ms, while 130 bytes really play 16.25 ms; 16-bit 11025 Hz has
// align 2 and 22050 bytes a second, so D = 1000 / 5512.5 = 0.18141 ms and a buffer plays 5.896 ms.
INSTANTIATE_TEST_SUITE_P(
    Player, Timing,
    testing::Values(
        TimingCase{"Version0", 0, {}, 130, 80.0, 8000},
        TimingCase{"Version1", 1, {}, 130, 58.062, 11025},
        TimingCase{"Version1FFFF", 0x1FFFF, {}, 130, 58.062, 11025},
        TimingCase{"Block20000", 0x20000, MessageParts::GsmFormatBlock(), 130, 58.062, 11025},
        TimingCase{"Block20200", 0x20200, MessageParts::GsmFormatBlock(), 130, 58.062, 11025},
        TimingCase{"Pcm8000", 0x20200, MessageParts::PcmFormatBlock(8000, 8), 320, 40.0, 8000},
        TimingCase{"Pcm11025x16", 0x20100, MessageParts::PcmFormatBlock(11025, 16), 640, 29.025,
                   11025},
        TimingCase{"Pcm22050x16", 0x20200, MessageParts::PcmFormatBlock(22050, 16), 1280, 29.025,
                   22050},
        TimingCase{"Pcm16000x16", 0x20200, MessageParts::PcmFormatBlock(16000, 16), 1280, 40.0,
                   16000},
        TimingCase{"Pcm6000", 0x20200, MessageParts::PcmFormatBlock(6000, 8), 320, 53.333, 6000},
        // Below 0x20100 every format block is timed as GSM: S stays 130 and
        // D = 1000 / (avg / ((align x 130) / 65)), whatever the buffer really lasts.
        TimingCase{"Pcm8000Block20000", 0x20000, MessageParts::PcmFormatBlock(8000, 8), 130, 0.25,
                   8000, 16.25},
        TimingCase{"Pcm11025x16Block200FF", 0x200FF, MessageParts::PcmFormatBlock(11025, 16), 130,
                   0.18141, 11025, 5.896}),
    [](const testing::TestParamInfo<TimingCase>& info) { return std::string(info.param.name); });

// Load sets S from each message, so the PCM message leaves 320 and the following GSM one brings it
// back to 130, giving 1300 / 130 = 10 buffers.
TEST(PlayerSound, GsmAfterPcmGoesBackTo130) {
  PlayRig rig;
  MessageParts pcm = SoundMessage(4, 6400);
  pcm.formatBlock = MessageParts::PcmFormatBlock(8000, 8);
  Load(rig, pcm);
  EXPECT_EQ(_dwAUDIO_SAMPLE_SIZE.load(), 320u);
  Load(rig, SoundMessage(4, 1300));
  EXPECT_EQ(_dwAUDIO_SAMPLE_SIZE.load(), 130u);
  EXPECT_EQ(VMPlayerProbe::AudioBlockCount(*rig.player), 10);
}

TEST(PlayerSound, StopNeverRaisesTheEnd) {
  PlayRig rig;
  Load(rig, SoundMessage(15, 2275));
  ASSERT_TRUE(rig.player->Play());
  // 300 ms in, well before the 987 ms end of 17 GSM buffers.
  rig.Step(300);
  rig.player->Stop();
  EXPECT_FALSE(VMPlayerProbe::HasWaveOut(*rig.player));
  EXPECT_FALSE(VMPlayerProbe::HasDrawThread(*rig.player));
  // Stop rewinds: the player is back at its start, with device and drawing thread closed.
  EXPECT_TRUE(VMPlayerProbe::AtStart(*rig.player));
  // Two seconds past where the sound would have ended, still no end event.
  rig.Step(2000);
  EXPECT_EQ(rig.playEnds, 0);
  // Play() alone restarts the sound only, from the start; it then ends normally.
  ASSERT_TRUE(rig.player->Play());
  EXPECT_EQ(rig.player->VideoFrameIndex(), 0);
  rig.StepUntil([&] { return rig.playEnds > 0; }, 3000);
  EXPECT_EQ(rig.playEnds, 1);
}

TEST(PlayerDrawing, FirstPictureIsPaintedAndPlayedPicturesFollow) {
  PlayRig rig;
  Load(rig, SoundMessage(15, 2275));
  // WM_PAINT (through the message map) draws the picture Init decoded.
  platform::Message paint{platform::WM_PAINT, 0, 0, 0};
  rig.player->messageWindow()->dispatch(paint);
  QCoreApplication::sendPostedEvents();
  const auto* canvas = platform::DrawDibCanvas::of(rig.player.get());
  ASSERT_NE(canvas, nullptr);
  // CurrentBits is read as a 24-bit 176x144 bitmap, the same layout the canvas was drawn from, so
  // the two images can be compared pixel for pixel.
  const QImage first = platform::DrawDib::toImage(platform::BitmapInfoHeader::rgb24(176, 144),
                                                  VMPlayerProbe::CurrentBits(*rig.player),
                                                  VMPlayerProbe::CurrentBitsSize(*rig.player));
  ASSERT_FALSE(first.isNull());
  // Only the top-left 176x144 of the canvas holds the picture; it is converted to RGB888 to match
  // the bitmap's format.
  EXPECT_EQ(canvas->contents().copy(0, 0, 176, 144).convertToFormat(QImage::Format_RGB888), first);
  ASSERT_TRUE(rig.player->Play());
  rig.StepUntil([&] { return rig.playEnds > 0; }, 3000);
  // The last picture shown is on the widget.
  const QImage last = platform::DrawDib::toImage(platform::BitmapInfoHeader::rgb24(176, 144),
                                                 VMPlayerProbe::CurrentBits(*rig.player),
                                                 VMPlayerProbe::CurrentBitsSize(*rig.player));
  EXPECT_EQ(canvas->contents().copy(0, 0, 176, 144).convertToFormat(QImage::Format_RGB888), last);
  // The first and last pictures differ, so the match above is not a widget left unchanged.
  EXPECT_NE(first, last);
}

// ---- the drawing thread: every picture decoded in order, drawn in step with the sound
// -------------

struct SyncResult {
  std::vector<int> latencies;     // ms from the buffer that made a frame due to its drawing
  std::vector<int> presentation;  // ms from a drawn frame's own time to its drawing
  // Skipped frames were decoded but not drawn because a later frame was already due.
  int drawn = 0, skipped = 0;
  bool inOrder = true;
};

SyncResult PlayAndMeasure(PlayRig& rig, int frames, size_t audioBytes) {
  SyncResult result;
  // Only the first tick each count was reached is kept; a count passed over within one step has no
  // entry, and frames due at it are left out of the latencies.
  std::map<int, uint32_t> tickOfBlocks;  // buffer count -> tick it was reached
  std::vector<VMPlayerProbe::Shown> shown;
  std::mutex mutex;
  // The watcher is set before Load so nothing shown is missed; pushes are locked since the watcher
  // can run on the player's thread while the test reads.
  VMPlayerProbe::WatchFrames(*rig.player, [&](const VMPlayerProbe::Shown& s) {
    std::lock_guard lock(mutex);
    shown.push_back(s);
  });
  Load(rig, SoundMessage(frames, audioBytes));
  const uint32_t start = rig.clock.tickCount();
  tickOfBlocks[0] = start;
  rig.player->Play();
  int lastBlocks = 0;
  // The loop stops at the end event or after 10 minutes of clock time.
  while (rig.playEnds == 0 && rig.clock.tickCount() - start < 10u * 60 * 1000) {
    rig.Step(1);
    const int blocks = VMPlayerProbe::BlocksDone(*rig.player);
    if (blocks != lastBlocks) tickOfBlocks.emplace(blocks, rig.clock.tickCount());
    lastBlocks = blocks;
  }
  const double d = _dSecPerHdr.load();
  const auto& table = VMPlayerProbe::Frames(*rig.player);
  int previous = 0;
  for (const auto& s : shown) {
    // Frame 0 is decoded by Init, so the shown frames must run 1, 2, 3 without a gap or repeat.
    result.inOrder = result.inOrder && s.frame == previous + 1;
    previous = s.frame;
    if (!s.drawn) {
      ++result.skipped;
      continue;
    }
    ++result.drawn;
    // The first buffer count whose clock time reaches the frame's time.
    const uint32_t time = table[static_cast<size_t>(s.frame)].Time;
    // The due count is the smallest n whose truncated n x D reaches the frame time; with D =
    // 58.062 a frame at 133 ms gives ceil(2.29) = 3, since 2 x D = 116 falls short and 3 x D = 174
    // does not.
    int due = static_cast<int>(std::ceil(time / d));
    while (due > 0 && static_cast<uint32_t>((due - 1) * d) >= time) --due;
    while (static_cast<uint32_t>(due * d) < time) ++due;
    const auto reached = tickOfBlocks.find(due);
    if (reached == tickOfBlocks.end()) continue;
    // Latency is measured from the tick that count was reached to the tick the frame was drawn.
    result.latencies.push_back(static_cast<int>(s.tick - reached->second));
    // Presentation error is the drawing tick, counted from the start of play, minus the frame's
    // own time.
    result.presentation.push_back(static_cast<int>(s.tick - start) - static_cast<int>(time));
  }
  return result;
}

int Percentile(std::vector<int> values, double p) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1,
                         static_cast<size_t>(p * static_cast<double>(values.size())))];
}

TEST(PlayerSync, OneSecondMessageDrawsEveryDueFrameWithinOneStep) {
  PlayRig rig;
  const SyncResult r = PlayAndMeasure(rig, 15, 2275);
  EXPECT_EQ(rig.playEnds, 1);
  EXPECT_TRUE(r.inOrder) << "every frame after the first is decoded once, in order";
  EXPECT_GT(r.drawn, 0);
  ASSERT_FALSE(r.latencies.empty());
  // Each due frame is drawn within 5 ms of the buffer that made it due, and never before it.
  EXPECT_LE(*std::max_element(r.latencies.begin(), r.latencies.end()), 5);
  EXPECT_GE(*std::min_element(r.latencies.begin(), r.latencies.end()), 0);
}

TEST(PlayerSync, TwoMinuteMessage) {
  PlayRig rig;
  const int frames = 120 * kFps15;
  // Two minutes at 2239 bytes a second is 268680 bytes, cut to whole 130-byte buffers: 2066 of
  // them, 268580 bytes.
  const size_t audioBytes = static_cast<size_t>(120.0 * 2239) / 130 * 130;
  const SyncResult r = PlayAndMeasure(rig, frames, audioBytes);
  EXPECT_EQ(rig.playEnds, 1);
  EXPECT_TRUE(r.inOrder);
  // Every frame after the first that falls due before the last buffer returns goes through the
  // drawing thread (drawn, or decoded late); the last buffer's return ends the thread at once.
  const int finalBlocks = VMPlayerProbe::AudioBlockCount(*rig.player);
  // The last drawing clock is (buffers - 1) x D, as in the timing test.
  const auto lastClock = static_cast<uint32_t>((finalBlocks - 1) * _dSecPerHdr.load());
  int due = 0;
  for (const VMFrame& f : VMPlayerProbe::Frames(*rig.player)) due += f.Time <= lastClock ? 1 : 0;
  // Frame 0 is Init's picture and never passes through the watcher, hence the minus one.
  EXPECT_EQ(r.drawn + r.skipped, due - 1);
  EXPECT_GT(r.drawn, frames / 2);
  ASSERT_FALSE(r.latencies.empty());
  const int p99 = Percentile(r.latencies, 0.99);
  const int worst = *std::max_element(r.latencies.begin(), r.latencies.end());
  EXPECT_LE(worst, 5);
  // The measured spread is printed and recorded as test properties, while only the worst latency
  // is checked.
  std::printf(
      "sync over 120 s: %d drawn, %d decoded late and not drawn; step latency p50 %d ms, p99 %d "
      "ms, "
      "max %d ms; presentation error p50 %d ms, p99 %d ms, max %d ms\n",
      r.drawn, r.skipped, Percentile(r.latencies, 0.5), p99, worst, Percentile(r.presentation, 0.5),
      Percentile(r.presentation, 0.99),
      *std::max_element(r.presentation.begin(), r.presentation.end()));
  testing::Test::RecordProperty("latency_p99_ms", p99);
  testing::Test::RecordProperty("presentation_p99_ms", Percentile(r.presentation, 0.99));
}

TEST(PlayerSync, FramesOvertakenByTheClockAreDecodedButNotDrawn) {
  // 30 pictures per second against 58 ms buffers: two frames fall due in most steps.
  PlayRig rig;
  std::vector<VMPlayerProbe::Shown> shown;
  std::mutex mutex;
  VMPlayerProbe::WatchFrames(*rig.player, [&](const VMPlayerProbe::Shown& s) {
    std::lock_guard lock(mutex);
    shown.push_back(s);
  });
  std::vector<Bytes> pictures;
  std::vector<uint32_t> times;
  // 30 pictures at i x 1000 / 30 ms (0, 33, 66, ...), cycling the 15 ffmpeg pictures twice.
  for (int i = 0; i < 30; ++i) {
    pictures.push_back(FfmpegPictures()[static_cast<size_t>(i) % 15]);
    times.push_back(static_cast<uint32_t>(i * 1000 / 30));
  }
  MessageParts parts;
  parts.video = Records(pictures, times);
  parts.audio = GsmBytes(2275);
  Load(rig, parts);
  ASSERT_TRUE(rig.player->Play());
  rig.StepUntil([&] { return rig.playEnds > 0; }, 3000);
  ASSERT_EQ(rig.playEnds, 1);
  int skipped = 0, previous = 0;
  for (const auto& s : shown) {
    EXPECT_EQ(s.frame, previous + 1) << "decoded in order";
    previous = s.frame;
    // A frame is late when the next frame's time is already below the clock at which it came up;
    // such a frame must be decoded, keeping the picture chain intact, but not drawn. The last
    // frame is never late.
    const bool late = s.frame + 1 < 30 && times[static_cast<size_t>(s.frame) + 1] < s.clockTime;
    EXPECT_EQ(s.drawn, !late) << s.frame;
    skipped += late ? 1 : 0;
  }
  // At 33 ms pictures against 58 ms steps, more than five frames must have been passed over.
  EXPECT_GT(skipped, 5);
}

// ---- video-only mode -------------------------------------------------------------------------

TEST(PlayerVideoOnly, EndsAtItsLastFrameAndDrawsEveryFrame) {
  PlayRig rig;
  std::vector<VMPlayerProbe::Shown> shown;
  std::mutex mutex;
  VMPlayerProbe::WatchFrames(*rig.player, [&](const VMPlayerProbe::Shown& s) {
    std::lock_guard lock(mutex);
    shown.push_back(s);
  });
  MessageParts parts;
  parts.video = CyclingRecords(15);
  // No sound in the message, so the player times its pictures on the clock's ticks with its video
  // thread.
  Load(rig, parts);
  EXPECT_TRUE(VMPlayerProbe::HasVideoThread(*rig.player));
  // After Init the player waits paused until Play.
  EXPECT_TRUE(rig.player->Paused);
  const uint32_t start = rig.clock.tickCount();
  ASSERT_TRUE(rig.player->Play());
  const uint32_t last = VMPlayerProbe::Frames(*rig.player).back().Time;
  // 10 ms before the last frame's time nothing has ended; the end then comes within 10 ms after
  // it.
  rig.Step(last - 10);
  EXPECT_EQ(rig.playEnds, 0);
  rig.StepUntil([&] { return rig.playEnds > 0; }, 50);
  EXPECT_EQ(rig.playEnds, 1);
  EXPECT_LE(rig.clock.tickCount() - start, last + 10);
  EXPECT_EQ(rig.player->VideoFrameIndex(), 14);
  EXPECT_TRUE(rig.eventsOnUiThread);
  // Frames 1 to 14 pass the watcher, every one drawn, since nothing competes with the tick clock.
  ASSERT_EQ(shown.size(), 14u);
  for (const auto& s : shown) EXPECT_TRUE(s.drawn);
  rig.Step(200);
  EXPECT_EQ(rig.playEnds, 1);
}

TEST(PlayerVideoOnly, SingleFrameEndsAtTheFirstTick) {
  PlayRig rig;
  MessageParts parts;
  parts.video = CyclingRecords(1);
  Load(rig, parts);
  ASSERT_TRUE(rig.player->Play());
  // With one frame the end is posted at the video thread's first tick, so delivering without
  // moving the clock is enough.
  rig.Deliver();
  EXPECT_EQ(rig.playEnds, 1);
}

TEST(PlayerVideoOnly, StopNeverRaisesTheEnd) {
  PlayRig rig;
  MessageParts parts;
  parts.video = CyclingRecords(15);
  Load(rig, parts);
  ASSERT_TRUE(rig.player->Play());
  rig.Step(500);
  rig.player->Stop();
  // Stepping past the 933 ms end: nothing is raised and the video thread is gone.
  rig.Step(1500);
  EXPECT_EQ(rig.playEnds, 0);
  EXPECT_FALSE(VMPlayerProbe::HasVideoThread(*rig.player));
}

TEST(PlayerVideoOnly, PauseHoldsTheClock) {
  PlayRig rig;
  MessageParts parts;
  parts.video = CyclingRecords(15);
  Load(rig, parts);
  ASSERT_TRUE(rig.player->Play());
  rig.Step(300);
  rig.player->Pause();
  const int frame = rig.player->VideoFrameIndex();
  rig.Step(2000);
  EXPECT_EQ(rig.player->VideoFrameIndex(), frame);
  EXPECT_EQ(rig.playEnds, 0);
  ASSERT_TRUE(rig.player->Play());
  const uint32_t took = rig.StepUntil([&] { return rig.playEnds > 0; }, 2000);
  EXPECT_EQ(rig.playEnds, 1);
  // The last frame is at 933 ms; paused 300 ms in, about 633 ms remain after resuming, so the two
  // seconds of pause did not count.
  EXPECT_NEAR(static_cast<double>(took), 933.0 - 300.0, 25.0);
}

TEST(PlayerVideoOnly, SeekWhilePausedContinuesFromTheFramesTime) {
  PlayRig rig;
  MessageParts parts;
  parts.video = CyclingRecords(15);
  Load(rig, parts);
  ASSERT_TRUE(rig.player->Play());
  rig.Step(300);
  rig.player->Pause();
  rig.player->SetVideoFrameIndex(10);  // 666 ms; decoding restarts at the intra picture 0
  EXPECT_EQ(rig.player->VideoFrameIndex(), 10);
  EXPECT_EQ(VMPlayerProbe::SeekStartFrame(*rig.player), 0);
  ASSERT_TRUE(rig.player->Play());
  const uint32_t took = rig.StepUntil([&] { return rig.playEnds > 0; }, 2000);
  EXPECT_EQ(rig.playEnds, 1);
  // From frame 10 at 666 ms about 267 ms remain to the last frame at 933 ms.
  EXPECT_NEAR(static_cast<double>(took), 933.0 - 666.0, 15.0);
}

TEST(PlayerVideoOnly, WaveDeviceFailingGivesOneBoxThenPicturesOnTheTickClock) {
  waveio::VirtualSoundCard::Options none;
  none.outputDevices = 0;
  PlayRig rig(none);
  Load(rig, SoundMessage(15, 2275));
  // Exactly one box, with only an OK button and the player as owner; Play later must not raise a
  // second one.
  ASSERT_EQ(rig.user.boxes().size(), 1u);
  EXPECT_EQ(rig.user.boxes()[0].text, "Wave Device open failed");
  EXPECT_EQ(rig.user.boxes()[0].caption, "Corvana");
  EXPECT_EQ(rig.user.boxes()[0].buttons(), platform::MB_OK);
  EXPECT_EQ(rig.user.boxes()[0].owner, rig.player.get());
  EXPECT_TRUE(VMPlayerProbe::AudioFailed(*rig.player));
  // Without a device the player drops to video-only playing, on the tick clock, and still ends on
  // frame 14.
  EXPECT_FALSE(VMPlayerProbe::SoundMode(*rig.player));
  ASSERT_TRUE(rig.player->Play());
  rig.StepUntil([&] { return rig.playEnds > 0; }, 2000);
  EXPECT_EQ(rig.playEnds, 1);
  EXPECT_EQ(rig.player->VideoFrameIndex(), 14);
  EXPECT_EQ(rig.user.boxes().size(), 1u);
}

TEST(PlayerVideoOnly, PaintingWhileTheWaveDeviceBoxIsOpenDrawsOnThePlayersOwnCanvas) {
  waveio::VirtualSoundCard::Options none;
  none.outputDevices = 0;
  PlayRig rig(none);
  // Clearing the scripted interaction makes Init open a real modal message box, so the test runs
  // inside the box's own event loop.
  platform::setUserInteraction(nullptr);  // the real box, owned by the player
  rig.player->show();
  rig.player->SetFormat(176, 144);
  ASSERT_EQ(rig.player->AnalysisFile(BuildMessage(SoundMessage(15, 2275)), kHeaderOffset), 1);
  QString text;
  QObject* box = nullptr;
  QObject* canvas = nullptr;
  QImage painted;
  // The zero-time timer fires inside that modal loop while Init is still running; it paints,
  // captures the canvas and clicks OK, which lets Init return.
  QTimer::singleShot(0, qApp, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    ASSERT_NE(modal, nullptr);
    box = modal;
    text =
        qobject_cast<QMessageBox*>(modal) ? qobject_cast<QMessageBox*>(modal)->text() : QString();
    // The player paints while its box is open.
    rig.player->repaint();
    platform::Message paint{platform::WM_PAINT, 0, 0, 0};
    rig.player->messageWindow()->dispatch(paint);
    const auto* own = platform::DrawDibCanvas::of(rig.player.get());
    canvas = const_cast<platform::DrawDibCanvas*>(own);
    if (own) painted = own->contents().copy(0, 0, 176, 144).convertToFormat(QImage::Format_RGB888);
    auto* buttons = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(buttons, nullptr);
    buttons->button(QMessageBox::Ok)->click();
  });
  ASSERT_EQ(rig.player->Init(rig.player.get()), 1);
  EXPECT_EQ(text, "Wave Device open failed");
  ASSERT_NE(canvas, nullptr);
  // The canvas drawn on is the player's child, not the box.
  EXPECT_NE(canvas, box);
  EXPECT_EQ(canvas->parent(), rig.player.get());
  const QImage first = platform::DrawDib::toImage(platform::BitmapInfoHeader::rgb24(176, 144),
                                                  VMPlayerProbe::CurrentBits(*rig.player),
                                                  VMPlayerProbe::CurrentBitsSize(*rig.player));
  // The picture painted while the box was open is the one CurrentBits holds after Init.
  EXPECT_EQ(painted, first);
  ASSERT_TRUE(rig.player->Play());
  rig.StepUntil([&] { return rig.playEnds > 0; }, 2000);
  EXPECT_EQ(rig.playEnds, 1);
}

// A format block with a field set to `value` (offsets in the 20-byte record).
Bytes WithField(Bytes block, size_t at, uint32_t value, size_t width) {
  // Writes `value` little-endian at byte `at` of a copy of the block, 16 or 32 bits wide; the
  // offsets used follow the WAVEFORMATEX layout: tag 0, channels 2, rate 4, bytes per second 8,
  // align 12. at() throws if the field runs past the block.
  if (width == 2)
    platform::PutLe16(&block.at(at), static_cast<uint16_t>(value));
  else
    platform::PutLe32(&block.at(at), value);
  return block;
}

struct UnplayableCase {
  const char* name;
  Bytes formatBlock;
};

class UnplayableSound : public testing::TestWithParam<std::tuple<UnplayableCase, uint32_t>> {};

TEST_P(UnplayableSound, FallsBackToPicturesOnTheTickClock) {
  const UnplayableCase& c = std::get<0>(GetParam());
  const uint32_t version = std::get<1>(GetParam());
  _dwAUDIO_SAMPLE_SIZE = 130;
  PlayRig rig;
  // Six frames with 10 GSM buffers; the format block is the bad one, whatever the version.
  MessageParts parts = SoundMessage(6, 1300);
  parts.version = version;
  parts.video = CyclingRecords(6, version >= 0x20200);
  parts.formatBlock = c.formatBlock;
  Load(rig, parts);
  ASSERT_EQ(rig.user.boxes().size(), 1u);
  EXPECT_EQ(rig.user.boxes()[0].text, "Wave Device open failed");
  EXPECT_FALSE(VMPlayerProbe::SoundMode(*rig.player));
  EXPECT_FALSE(VMPlayerProbe::HasWaveOut(*rig.player));
  // Nothing of the unplayable format reaches the process-wide buffer size or duration.
  EXPECT_EQ(_dwAUDIO_SAMPLE_SIZE.load(), 130u);
  // A zero rate, channel count, align or byte rate must not leave a division by zero or a negative
  // duration in the shared D.
  EXPECT_TRUE(std::isfinite(_dSecPerHdr.load()));
  EXPECT_GT(_dSecPerHdr.load(), 0.0);
  ASSERT_TRUE(rig.player->Play());
  const uint32_t took = rig.StepUntil([&] { return rig.playEnds > 0; }, 2000);
  EXPECT_EQ(rig.playEnds, 1);
  // Playing follows the tick clock, so it ends near the last frame's time (5 x 1000 / 15, about
  // 333 ms) and on frame 5.
  EXPECT_NEAR(took, VMPlayerProbe::Frames(*rig.player).back().Time, 15.0);
  EXPECT_EQ(rig.player->VideoFrameIndex(), 5);
  _dwAUDIO_SAMPLE_SIZE = 130;
}

// Defined before the instantiation below so that, in this file, they are built before the
// parameter values made from them.
const Bytes kGsm = MessageParts::GsmFormatBlock();
const Bytes kPcm = MessageParts::PcmFormatBlock(8000, 8);

// Ten bad blocks crossed with three versions give 30 cases.
INSTANTIATE_TEST_SUITE_P(
    Player, UnplayableSound,
    testing::Combine(
        testing::Values(
            UnplayableCase{"GsmRate0", WithField(kGsm, 4, 0, 4)},
            UnplayableCase{"GsmChannels0", WithField(kGsm, 2, 0, 2)},
            UnplayableCase{"GsmAlign0", WithField(kGsm, 12, 0, 2)},
            UnplayableCase{"GsmBytesPerSecond0", WithField(kGsm, 8, 0, 4)},
            UnplayableCase{"PcmRate0", WithField(kPcm, 4, 0, 4)},
            UnplayableCase{"PcmChannels0", WithField(kPcm, 2, 0, 2)},
            UnplayableCase{"PcmAlign0", WithField(kPcm, 12, 0, 2)},
            UnplayableCase{"PcmBytesPerSecond0", WithField(kPcm, 8, 0, 4)},
            UnplayableCase{
                "PcmAllZero",
                WithField(WithField(WithField(WithField(kPcm, 2, 0, 2), 4, 0, 4), 8, 0, 4), 12, 0,
                          2)},
            UnplayableCase{"OtherTagAlign0", WithField(WithField(kPcm, 0, 2, 2), 12, 0, 2)}),
        testing::Values(0x20000u, 0x20100u, 0x20200u)),
    [](const testing::TestParamInfo<std::tuple<UnplayableCase, uint32_t>>& info) {
      // Names carry the version in capital hex, e.g. "GsmRate0Version20200".
      char version[16];
      std::snprintf(version, sizeof version, "%X", std::get<1>(info.param));
      return std::string(std::get<0>(info.param).name) + "Version" + version;
    });

// ---- seeking ------------------------------------------------------------------------------------

TEST(PlayerSeek, ToAShownFrameRestartsAtItsRecordedBuffer) {
  PlayRig rig;
  // 30 frames over 34 buffers: about 1974 ms of sound at 58.062 ms a buffer.
  Load(rig, SoundMessage(30, 130 * 34));
  ASSERT_TRUE(rig.player->Play());
  rig.Step(1200);
  rig.player->Pause();
  const auto& frames = VMPlayerProbe::Frames(*rig.player);
  const int target = 13;  // shown, and frame 12 (intra) precedes it
  ASSERT_NE(frames[target].AudioBlock, -1);
  // Each frame shown records the buffer count at which it was shown; a seek to it restarts the
  // sound from that buffer.
  const int recorded = frames[target].AudioBlock;
  const int updatesBefore = rig.updates;
  rig.player->SetVideoFrameIndex(target);
  EXPECT_EQ(rig.player->VideoFrameIndex(), target);
  EXPECT_EQ(VMPlayerProbe::SeekStartFrame(*rig.player), 12);
  EXPECT_TRUE(VMPlayerProbe::AtStart(*rig.player));
  EXPECT_EQ(VMPlayerProbe::NextBlock(*rig.player), recorded);
  EXPECT_EQ(VMPlayerProbe::BlocksDone(*rig.player), recorded);
  // The seek redraws once, which the rig counts as one update.
  EXPECT_EQ(rig.updates, updatesBefore + 1);
  ASSERT_TRUE(rig.player->Play());
  rig.StepUntil([&] { return rig.playEnds > 0; }, 5000);
  EXPECT_EQ(rig.playEnds, 1);
  // Playing from the seek to the end still counts all 34 buffers.
  EXPECT_EQ(VMPlayerProbe::BlocksDone(*rig.player), 34);
}

TEST(PlayerSeek, ToAFrameNeverShownUsesTheProportionalBuffer) {
  PlayRig rig;
  Load(rig, SoundMessage(30, 130 * 34));
  ASSERT_TRUE(rig.player->Play());
  rig.Step(150);
  rig.player->Pause();
  const int target = 26;
  // 150 ms in, frame 26 has never been shown, so it has no recorded buffer.
  ASSERT_EQ(VMPlayerProbe::Frames(*rig.player)[target].AudioBlock, -1);
  rig.player->SetVideoFrameIndex(target);
  // For frame 26: 34 / 30 x 26 = 29.47, truncated to buffer 29.
  const int expected = static_cast<int>(std::trunc(34.0 / 30.0 * target));
  EXPECT_EQ(VMPlayerProbe::NextBlock(*rig.player), expected);
  EXPECT_EQ(VMPlayerProbe::BlocksDone(*rig.player), expected);
  EXPECT_EQ(VMPlayerProbe::SeekStartFrame(*rig.player), 15);  // picture 0 of the second cycle
  ASSERT_TRUE(rig.player->Play());
  rig.StepUntil([&] { return rig.playEnds > 0; }, 5000);
  EXPECT_EQ(rig.playEnds, 1);
}

TEST(PlayerSeek, WithoutAnyStartingPointDecodesNothing) {
  PlayRig rig;
  // Pictures 1..11 of the ffmpeg stream all need their predecessor.
  const auto& pictures = FfmpegPictures();
  // Eleven pictures that each need the one before, with none to start decoding from.
  std::vector<Bytes> inter(pictures.begin() + 1, pictures.begin() + 12);
  std::vector<uint32_t> times;
  for (size_t i = 0; i < inter.size(); ++i) times.push_back(static_cast<uint32_t>(i * 66));
  MessageParts parts;
  parts.video = Records(inter, times);
  parts.audio = GsmBytes(1300);
  Load(rig, parts);
  for (const VMFrame& f : VMPlayerProbe::Frames(*rig.player)) ASSERT_NE(f.NeedsPrevious, 0u);
  const int blocks = VMPlayerProbe::BlocksDone(*rig.player);
  const uint8_t* bits = VMPlayerProbe::CurrentBits(*rig.player);
  rig.player->Pause();
  // The index moves to 7, but with no starting picture nothing is decoded: the sound position and
  // the current bits stay as they were.
  rig.player->SetVideoFrameIndex(7);
  EXPECT_EQ(rig.player->VideoFrameIndex(), 7);
  EXPECT_TRUE(VMPlayerProbe::AtStart(*rig.player));
  EXPECT_EQ(VMPlayerProbe::BlocksDone(*rig.player), blocks);
  EXPECT_EQ(VMPlayerProbe::CurrentBits(*rig.player), bits);
  // Out of range: callers pass 0 .. FrameCount - 1; anything else is ignored.
  rig.player->SetVideoFrameIndex(11);
  rig.player->SetVideoFrameIndex(-5);
  EXPECT_EQ(rig.player->VideoFrameIndex(), 7);
}

TEST(PlayerSeek, BackAfterTheLastPictureWhileTheSoundPlaysDrawsAgain) {
  // Five pictures over 266 ms with a second of sound: the drawing thread has reached the last
  // picture's time and ended long before the sound does.
  PlayRig rig;
  std::vector<int> shownFrames;
  std::mutex mutex;
  VMPlayerProbe::WatchFrames(*rig.player, [&](const VMPlayerProbe::Shown& s) {
    std::lock_guard lock(mutex);
    shownFrames.push_back(s.frame);
  });
  // 5 frames run to 266 ms; the 17 buffers of sound last about 987 ms.
  Load(rig, SoundMessage(5, 2275));
  ASSERT_TRUE(rig.player->Play());
  rig.Step(500);
  ASSERT_EQ(rig.player->VideoFrameIndex(), 4);
  ASSERT_TRUE(VMPlayerProbe::DrawFinished(*rig.player));
  rig.player->Pause();
  rig.player->SetVideoFrameIndex(1);
  ASSERT_TRUE(rig.player->Play());
  {
    std::lock_guard lock(mutex);
    shownFrames.clear();
  }
  // Frame 1 is decoded by the seek itself, so the drawing thread, restarted, shows only 2, 3 and
  // 4.
  rig.StepUntil([&] { return rig.player->VideoFrameIndex() == 4; }, 400);
  EXPECT_EQ(rig.player->VideoFrameIndex(), 4);
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(shownFrames, (std::vector<int>{2, 3, 4}));
  }
  rig.StepUntil([&] { return rig.playEnds > 0; }, 2000);
  EXPECT_EQ(rig.playEnds, 1);
}

// ---- pausing in sound mode --------------------------------------------------------------------

TEST(PlayerSound, PauseHoldsSoundAndPictures) {
  PlayRig rig;
  std::atomic<int> drawn{0};
  VMPlayerProbe::WatchFrames(*rig.player, [&](const VMPlayerProbe::Shown&) { ++drawn; });
  Load(rig, SoundMessage(15, 2275));
  ASSERT_TRUE(rig.player->Play());
  // 400 ms in, then three seconds of pause in which no buffer, frame or drawing may move.
  rig.Step(400);
  rig.player->Pause();
  const int frame = rig.player->VideoFrameIndex();
  const int blocks = VMPlayerProbe::BlocksDone(*rig.player);
  const int seen = drawn.load();
  rig.Step(3000);
  EXPECT_EQ(rig.player->VideoFrameIndex(), frame);
  EXPECT_EQ(VMPlayerProbe::BlocksDone(*rig.player), blocks);
  EXPECT_EQ(drawn.load(), seen);
  EXPECT_EQ(rig.playEnds, 0);
  ASSERT_TRUE(rig.player->Play());
  rig.StepUntil([&] { return rig.playEnds > 0; }, 2000);
  EXPECT_EQ(rig.playEnds, 1);
  // After resuming the pictures go on past where Pause left them.
  EXPECT_GT(rig.player->VideoFrameIndex(), frame);
}

TEST(PlayerSound, PauseWithCompletionsAlreadyQueuedHoldsThePictures) {
  PlayRig rig;
  std::atomic<int> drawnDuringPause{0};
  std::atomic<bool> paused{false};
  VMPlayerProbe::WatchFrames(*rig.player, [&](const VMPlayerProbe::Shown&) {
    if (paused) ++drawnDuringPause;
  });
  Load(rig, SoundMessage(30, 130 * 34));
  ASSERT_TRUE(rig.player->Play());
  rig.Step(300);
  // The device returns buffers while the UI thread is busy: their completions wait in the queue
  // when Pause comes.
  const int blocksBefore = VMPlayerProbe::BlocksDone(*rig.player);
  // The clock moves and the card returns buffers, but nothing is delivered: 130 ms is about 2.24
  // buffers of 58.062 ms, so two or three completions wait in the queue.
  for (int ms = 0; ms < 130; ++ms) {
    rig.clock.advance(1);
    WaitQuiet(*rig.player);
    rig.card.settle();
  }
  ASSERT_EQ(VMPlayerProbe::BlocksDone(*rig.player), blocksBefore)
      << "completions were delivered early";
  const int frame = rig.player->VideoFrameIndex();
  const int updatesBefore = rig.updates;
  paused = true;
  rig.player->Pause();
  rig.Step(100);
  // The completions count (that sound has played), but the pictures stay where Pause left them.
  const int blocksPaused = VMPlayerProbe::BlocksDone(*rig.player);
  // Once delivered, the queued completions are counted, two or three of them as above.
  EXPECT_GE(blocksPaused, blocksBefore + 2);
  EXPECT_LE(blocksPaused, blocksBefore + 3);
  rig.Step(1900);
  EXPECT_EQ(VMPlayerProbe::BlocksDone(*rig.player), blocksPaused);
  EXPECT_EQ(rig.player->VideoFrameIndex(), frame);
  EXPECT_EQ(drawnDuringPause.load(), 0);
  // No frame is drawn or updated while paused, even though the buffer count moved.
  EXPECT_EQ(rig.updates, updatesBefore);
  EXPECT_EQ(rig.playEnds, 0);
  paused = false;
  ASSERT_TRUE(rig.player->Play());
  rig.StepUntil([&] { return rig.playEnds > 0; }, 3000);
  EXPECT_EQ(rig.playEnds, 1);
  EXPECT_EQ(VMPlayerProbe::BlocksDone(*rig.player), 34);
  // Resuming plays out the rest: all 34 buffers and more than ten further frames.
  EXPECT_GT(rig.player->VideoFrameIndex(), frame + 10);
}

// ---- completions that are not ours, and events
// ---------------------------------------------------

TEST(PlayerMends, CompletionsNotOursAreIgnored) {
  PlayRig rig;
  Load(rig, SoundMessage(15, 2275));
  ASSERT_TRUE(rig.player->Play());
  rig.Step(100);
  const int blocks = VMPlayerProbe::BlocksDone(*rig.player);
  const int queued = VMPlayerProbe::QueuedBuffers(*rig.player);
  // Three completions the player did not cause: our device with a foreign header, our header with
  // another device handle, and both zero.
  waveio::WaveHeader stranger;
  platform::PostMessage(rig.player->messageWindow(), waveio::MM_WOM_DONE,
                        reinterpret_cast<uintptr_t>(VMPlayerProbe::WaveOut(*rig.player)),
                        reinterpret_cast<intptr_t>(&stranger));
  platform::PostMessage(rig.player->messageWindow(), waveio::MM_WOM_DONE, 12345,
                        reinterpret_cast<intptr_t>(VMPlayerProbe::Header(*rig.player, 0)));
  platform::PostMessage(rig.player->messageWindow(), waveio::MM_WOM_DONE, 0, 0);
  platform::ProcessPostedMessages();
  // None of them changes the buffer count or the queued buffers.
  EXPECT_EQ(VMPlayerProbe::BlocksDone(*rig.player), blocks);
  EXPECT_EQ(VMPlayerProbe::QueuedBuffers(*rig.player), queued);
  rig.StepUntil([&] { return rig.playEnds > 0; }, 2000);
  EXPECT_EQ(rig.playEnds, 1);
  // The real completions still arrive, so the playback ends normally with all 17 buffers.
  EXPECT_EQ(VMPlayerProbe::BlocksDone(*rig.player), 17);
}

TEST(PlayerMends, EventsOfAStoppedPlaybackAreDropped) {
  PlayRig rig;
  MessageParts parts;
  parts.video = CyclingRecords(1);
  Load(rig, parts);
  ASSERT_TRUE(rig.player->Play());
  // The video thread posts the end at its first tick; Stop comes before the UI thread sees it.
  WaitQuiet(*rig.player);
  rig.player->Stop();
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(rig.playEnds, 0);
}

TEST(PlayerMends, DestroyingWhilePlayingEndsTheThreads) {
  // Both the sound path and the video-only path are torn down mid-play.
  for (bool sound : {true, false}) {
    PlayRig rig;
    MessageParts parts = SoundMessage(15, 2275);
    if (!sound) parts.audio.clear();
    Load(rig, parts);
    ASSERT_TRUE(rig.player->Play());
    rig.Step(220);
    // Destroying the player 220 ms in must end its threads without raising the end.
    rig.player.reset();
    EXPECT_EQ(rig.playEnds, 0);
  }
}

TEST(PlayerMends, LoadingAnotherMessageWhilePlayingEndsThePlayback) {
  PlayRig rig;
  Load(rig, SoundMessage(15, 2275));
  ASSERT_TRUE(rig.player->Play());
  rig.Step(300);
  // Loading a new message mid-play closes the drawing thread and the device, and the frame table
  // stays empty until Init.
  ASSERT_EQ(rig.player->AnalysisFile(BuildMessage(SoundMessage(5, 650)), kHeaderOffset), 1);
  EXPECT_FALSE(VMPlayerProbe::HasDrawThread(*rig.player));
  EXPECT_FALSE(VMPlayerProbe::HasWaveOut(*rig.player));
  EXPECT_EQ(rig.player->FrameCount, 0);
  ASSERT_EQ(rig.player->Init(rig.player.get()), 1);
  ASSERT_TRUE(rig.player->Play());
  // The new message, 5 frames and 5 buffers, then plays to its own end.
  rig.StepUntil([&] { return rig.playEnds > 0; }, 2000);
  EXPECT_EQ(rig.playEnds, 1);
}

}  // namespace

// ---- a picture height the codec rounds up (352x234 is coded 352x236)
// ------------------------------

TEST(PlayerDrawing, PictureCodedTallerThanTheHeaderIsDrawnAtTheHeaderSize) {
  constexpr int kWidth = 352, kHeight = 234;
  h263enc::H263Encoder encoder;
  // 234 is not a multiple of 16, so the codec pictures are taller than the header.
  ASSERT_TRUE(encoder.open({kWidth, kHeight, 15, 90}).ok());
  // A vertical ramp, bottom-up rows: a row drawn from the wrong place shows a different level.
  const size_t stride = h263enc::H263Encoder::bgrRowBytes(kWidth);
  std::vector<uint8_t> source(stride * kHeight);
  for (int row = 0; row < kHeight; ++row)
    std::memset(source.data() + row * stride, 16 + row * 200 / kHeight, stride);
  std::vector<Bytes> pictures;
  for (uint32_t i = 0; i < 3; ++i) {
    h263enc::H263Encoder::EncodedPicture out;
    // Three pictures of the same ramp at 0, 66 and 132 ms of encoder time.
    ASSERT_TRUE(encoder.encodeBgr(source.data(), source.size(), i * 66, out).ok());
    pictures.push_back(out.data);
  }
  MessageParts parts;
  parts.width = kWidth;
  parts.height = kHeight;
  parts.video = Records(pictures, {0, 66, 133});

  PlayRig rig;
  rig.player->SetFormat(kWidth, kHeight);  // the capture panel's class for a 360x240 camera
  ASSERT_EQ(rig.player->AnalysisFile(BuildMessage(parts), kHeaderOffset), 1);
  ASSERT_EQ(rig.player->Init(rig.player.get()), 1);
  rig.Deliver();
  // The bits hold the header height, 234 rows, not the coded 236.
  ASSERT_EQ(VMPlayerProbe::CurrentBitsSize(*rig.player), stride * kHeight);
  const QImage shown = platform::DrawDib::toImage(
      platform::BitmapInfoHeader::rgb24(kWidth, kHeight), VMPlayerProbe::CurrentBits(*rig.player),
      VMPlayerProbe::CurrentBitsSize(*rig.player));
  ASSERT_EQ(shown.size(), QSize(kWidth, kHeight));
  // Top-down image: row y holds source row kHeight - 1 - y, within the codec's error.
  for (int y : {0, kHeight / 2, kHeight - 1}) {
    // At y = 0 the top shows source row 233, level 215; at y = 117, row 116, level 115; at y =
    // 233, row 0, level 16; 6 levels allow for the codec.
    const int expected = 16 + (kHeight - 1 - y) * 200 / kHeight;
    EXPECT_NEAR(qGray(shown.pixel(kWidth / 2, y)), expected, 6) << "row " << y;
  }
}
