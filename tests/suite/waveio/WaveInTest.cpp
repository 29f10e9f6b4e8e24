// The wave-in device on the built-in card and a manual clock: the two open tests of the audio
// button, blocks of 16-bit, 8-bit and GSM sound at the real rate, the tone, silence and file
// sources, stopping, and the peak level.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cmath>
#include <memory>
#include <mutex>

#include "SoundTestSupport.h"
#include "support/ToolRun.h"
#include "platform/LittleEndian.h"
#include "gsm610/Gsm610Decoder.h"
#include "platform/ManualClock.h"
#include "support/SignalMeasures.h"
#include "waveio/SoundLevels.h"
#include "waveio/SoundSystem.h"
#include "waveio/VirtualSoundCard.h"
#include "waveio/WaveIn.h"

namespace {

using waveio::VirtualSoundCard;
using waveio::WaveFormat;
using waveio::WaveIn;
using waveio::WaveResult;

// The record the audio button tests with: PCM, mono, 11025 Hz, 11025 bytes/s, block 1, 8 bits.
WaveFormat panelPcmTest() {
  // Set field by field, not through WaveFormat::pcm, so acceptance is checked for exactly these
  // values.
  WaveFormat f;
  f.wFormatTag = 1;
  f.nChannels = 1;
  f.nSamplesPerSec = 11025;
  f.nAvgBytesPerSec = 11025;
  f.nBlockAlign = 1;
  f.wBitsPerSample = 8;
  f.cbSize = 0;
  return f;
}

// Tag 49, mono, 11025 Hz, 2239 bytes/s, block 65, 0 bits, 2 extra bytes holding 320.
WaveFormat panelGsmTest() {
  // 2239 is 11025 x 65 / 320 = 2239.45 bytes a second, rounded down.
  WaveFormat f;
  f.wFormatTag = 49;
  f.nChannels = 1;
  f.nSamplesPerSec = 11025;
  f.nAvgBytesPerSec = 2239;
  f.nBlockAlign = 65;
  f.wBitsPerSample = 0;
  f.cbSize = 2;
  f.wSamplesPerBlock = 320;
  return f;
}

// Runs a wave-in device on a built-in card driven by a manual clock. Each delivered block is
// copied together with the clock tick at delivery, so tests can check both content and timing.
class WaveInTest : public ::testing::Test {
 protected:
  struct Block {
    std::vector<uint8_t> bytes;
    uint32_t tick;
  };

  // card_ takes the clock, so clock_ is declared first and constructed before it.
  WaveInTest() : card_(clock_) {}
  // The device goes first, then the process-wide card pointer is cleared. A test that installed
  // card_ with setSoundCard therefore leaves no pointer to this fixture's card behind.
  ~WaveInTest() override {
    device_.reset();
    waveio::setSoundCard(nullptr);
  }

  void open(const WaveFormat& format, uint32_t blockBytes) {
    ASSERT_EQ(WaveIn::open(
                  device_, waveio::WAVE_MAPPER, format,
                  [this](const uint8_t* data, uint32_t bytes) {
                    // The lock guards blocks_ between this handler and the readers blocks() and
                    // allBytes().
                    std::lock_guard lock(mutex_);
                    blocks_.push_back(
                        Block{std::vector<uint8_t>(data, data + bytes), clock_.tickCount()});
                  },
                  blockBytes, card_),
              WaveResult::Ok);
  }

  // Moves the clock `step` ms at a time and lets the card finish its due work after each move;
  // advance(500, 10) makes 50 moves. A failed settle records a fatal failure but returns only from
  // this helper.
  void advance(uint32_t ms, uint32_t step = 1) {
    for (uint32_t i = 0; i < ms; i += step) {
      clock_.advance(step);
      ASSERT_TRUE(card_.settle());
    }
  }

  std::vector<Block> blocks() {
    std::lock_guard lock(mutex_);
    // Returns a copy taken under the lock.
    return blocks_;
  }

  std::vector<uint8_t> allBytes() {
    std::vector<uint8_t> all;
    for (const Block& b : blocks()) all.insert(all.end(), b.bytes.begin(), b.bytes.end());
    return all;
  }

  std::vector<int16_t> allSamples16() {
    const std::vector<uint8_t> bytes = allBytes();
    // Reads little-endian pairs across all blocks; an odd trailing byte is dropped.
    std::vector<int16_t> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
      samples[i] = static_cast<int16_t>(platform::GetLe16(&bytes[2 * i]));
    return samples;
  }

  platform::ManualClock clock_;
  VirtualSoundCard card_;
  std::unique_ptr<WaveIn> device_;
  std::mutex mutex_;
  std::vector<Block> blocks_;
};

TEST_F(WaveInTest, TheAudioButtonsOpenTestsPass) {
  for (const WaveFormat& format : {panelPcmTest(), panelGsmTest()}) {
    ASSERT_TRUE(format.supported());
    std::unique_ptr<WaveIn> device;
    // Opened with no handler and block size 0, only to check that the format is accepted.
    ASSERT_EQ(WaveIn::open(device, 0xFFFFFFFFu, format, {}, 0, card_), WaveResult::Ok);
    EXPECT_EQ(device->close(), WaveResult::Ok);
    // The first close released the device, so a second close reports InvalidHandle.
    EXPECT_EQ(device->close(), WaveResult::InvalidHandle);
  }
  // The same through the traditional calls on the chosen card.
  waveio::setSoundCard(&card_);
  // With card_ installed, the traditional calls see exactly its one input device.
  EXPECT_EQ(waveio::waveInGetNumDevs(), 1u);
  for (const WaveFormat& format : {panelPcmTest(), panelGsmTest()}) {
    waveio::HWAVEIN handle = nullptr;
    ASSERT_EQ(waveio::waveInOpen(&handle, 0xFFFFFFFFu, &format), WaveResult::Ok);
    EXPECT_EQ(waveio::waveInClose(handle), WaveResult::Ok);
  }
}

TEST_F(WaveInTest, OpenTestsFailWithoutInputDevicesOrForOtherFormats) {
  // These options give a card with no input device, so both opens fail on the device before the
  // format is considered.
  VirtualSoundCard none(clock_, VirtualSoundCard::Options{1, 0, 0, 0});
  std::unique_ptr<WaveIn> device;
  EXPECT_EQ(WaveIn::deviceCount(none), 0u);
  EXPECT_EQ(WaveIn::open(device, 0xFFFFFFFFu, panelPcmTest(), {}, 0, none),
            WaveResult::BadDeviceId);
  EXPECT_EQ(WaveIn::open(device, 0xFFFFFFFFu, panelGsmTest(), {}, 0, none),
            WaveResult::BadDeviceId);
  WaveFormat stereoGsm = panelGsmTest();
  stereoGsm.nChannels = 2;
  // On the card that does have an input, stereo GSM and another tag both fail as BadFormat.
  EXPECT_EQ(WaveIn::open(device, 0, stereoGsm, {}, 0, card_), WaveResult::BadFormat);
  WaveFormat adpcm = panelPcmTest();
  adpcm.wFormatTag = 2;
  EXPECT_EQ(WaveIn::open(device, 0, adpcm, {}, 0, card_), WaveResult::BadFormat);
  // A 100-byte block for this 65-byte-block GSM format is refused as InvalidParam.
  EXPECT_EQ(WaveIn::open(device, 0, panelGsmTest(), {}, 100, card_), WaveResult::InvalidParam);
  // No failed open leaves a device behind.
  EXPECT_EQ(device, nullptr);
}

// Tick at which block j (1-based) of `blockFrames` frames is complete: the card delivers pieces
// of rate/100 frames, piece p at the first tick at or after p x piece / rate.
uint32_t blockTick(uint32_t start, uint64_t j, uint64_t blockFrames, uint32_t rate) {
  // Worked example at 11025 Hz: pieces are 110 frames. Block 1 of 1102 frames needs ceil(1102 /
  // 110) = 11 pieces, or 1210 frames. That completes at ceil(1210 x 1000 / 11025) = 110 ms after
  // start.
  const uint64_t piece = rate / 100;
  const uint64_t pieces = (j * blockFrames + piece - 1) / piece;
  return start + static_cast<uint32_t>((pieces * piece * 1000 + rate - 1) / rate);
}

TEST_F(WaveInTest, Delivers16BitBlocksOfTheToneAtTheRealRate) {
  card_.setInputTone(1000, 10000);
  const uint32_t blockFrames = 1102;
  // 1102 frames of 16-bit mono are 2204 bytes per block.
  open(WaveFormat::pcm(11025, 16, 1), blockFrames * 2);
  ASSERT_EQ(device_->blockBytes(), blockFrames * 2);
  // Advancing before start checks that an opened but idle device delivers nothing.
  advance(50);
  EXPECT_TRUE(blocks().empty());  // nothing before start()
  const uint32_t start = clock_.tickCount();
  ASSERT_EQ(device_->start(), WaveResult::Ok);
  advance(1000);

  const std::vector<Block> got = blocks();
  // 11025 / 110 = 100 whole pieces give 11000 frames. That holds 9 whole blocks of 1102 frames;
  // the tenth is still incomplete.
  const uint64_t expectedBlocks =
      (uint64_t{11025} / 110 * 110) / blockFrames;  // 1 s of 10 ms pieces
  ASSERT_EQ(got.size(), expectedBlocks);
  for (size_t j = 0; j < got.size(); ++j) {
    SCOPED_TRACE(j);
    EXPECT_EQ(got[j].bytes.size(), blockFrames * 2);
    EXPECT_EQ(got[j].tick, blockTick(start, j + 1, blockFrames, 11025));
  }
  const std::vector<int16_t> samples = allSamples16();
  EXPECT_NEAR(soundtest::crossingsPerSecond(samples, 11025), 1000, 5);
  int peak = 0;
  for (int16_t s : samples) peak = std::max(peak, std::abs(int{s}));
  EXPECT_NEAR(peak, 10000, 50);
  // The device's own peak reading must agree with the amplitude asked of the card.
  EXPECT_NEAR(static_cast<double>(device_->peakLevel()), 10000, 50);
  // Counts only whole delivered blocks: 9 x 2204 bytes.
  EXPECT_EQ(device_->bytesDelivered(), got.size() * blockFrames * 2);
}

TEST_F(WaveInTest, EightBitAndStereoLayouts) {
  card_.setInputTone(500, 12800);  // 12800 / 256 = 50 steps of 8-bit sound
  open(WaveFormat::pcm(8000, 8, 1), 0);
  // A block size of 0 picks the format's default size.
  EXPECT_EQ(device_->blockBytes(), WaveIn::defaultBlockBytes(WaveFormat::pcm(8000, 8, 1)));
  ASSERT_EQ(device_->start(), WaveResult::Ok);
  advance(500, 10);
  const std::vector<uint8_t> bytes = allBytes();
  ASSERT_FALSE(bytes.empty());
  const auto [low, high] = std::minmax_element(bytes.begin(), bytes.end());
  // 8-bit samples are unsigned around 128, so the amplitude 12800 becomes plus or minus 50.
  EXPECT_NEAR(*low, 128 - 50, 1);
  EXPECT_NEAR(*high, 128 + 50, 1);
  device_.reset();
  // The first device was destroyed above, so no handler can run while blocks_ is cleared without
  // the lock.
  blocks_.clear();

  open(WaveFormat::pcm(22050, 16, 2), 0);
  ASSERT_EQ(device_->start(), WaveResult::Ok);
  advance(300, 10);
  const std::vector<int16_t> samples = allSamples16();
  ASSERT_GT(samples.size(), 1000u);
  // The card's mono tone goes to both channels, so each left sample equals its right.
  for (size_t i = 0; i + 1 < samples.size(); i += 2) ASSERT_EQ(samples[i], samples[i + 1]);
}

TEST_F(WaveInTest, GsmBlocksDecodeBackToTheTone) {
  card_.setInputTone(440, 8000);
  // Three 65-byte GSM blocks per delivery: 195 bytes, 960 frames.
  open(panelGsmTest(), 3 * 65);
  ASSERT_EQ(device_->start(), WaveResult::Ok);
  advance(2000, 5);
  const std::vector<uint8_t> bytes = allBytes();
  // Only whole deliveries arrive, so the total is a multiple of 195; 2000 ms at 11025 Hz must
  // yield at least ten.
  ASSERT_EQ(bytes.size() % 195, 0u);
  ASSERT_GE(bytes.size(), 195u * 10);
  gsm610::Gsm610Decoder decoder;
  std::vector<int16_t> decoded;
  ASSERT_TRUE(decoder.decode(bytes.data(), bytes.size(), decoded));
  // The first block holds the tone from the first sample the card produced.
  const std::vector<int16_t> original = soundtest::tone(440, 8000, 11025, decoded.size());
  EXPECT_GT(corvana::test::snrDb(original, decoded, 640), 20.0);
}

TEST_F(WaveInTest, SilenceIsSilent) {
  card_.setInputSilence();
  EXPECT_EQ(card_.inputSource(), VirtualSoundCard::InputSource::Silence);
  open(WaveFormat::pcm(11025, 16, 1), 0);
  ASSERT_EQ(device_->start(), WaveResult::Ok);
  advance(400, 10);
  const std::vector<int16_t> samples = allSamples16();
  ASSERT_FALSE(samples.empty());
  for (int16_t s : samples) ASSERT_EQ(s, 0);
  // An all-zero input keeps the peak at zero.
  EXPECT_EQ(device_->peakLevel(), 0u);
}

TEST_F(WaveInTest, FileSourcePlaysTheFileThenSilence) {
  // A missing file is refused before the real file is set.
  ASSERT_FALSE(card_.setInputFile(QString::fromStdString(soundtest::dataPath("missing.wav"))));
  ASSERT_TRUE(
      card_.setInputFile(QString::fromStdString(soundtest::dataPath("tone22050_stereo16.wav"))));
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string raw = dir.filePath("left.raw").toStdString();
  // sox's first channel of the stereo file is the expected mono input at 22050 Hz.
  const corvana::test::ToolRun sox =
      corvana::test::runTool({"sox", soundtest::dataPath("tone22050_stereo16.wav"), "-t", "raw",
                              "-e", "signed-integer", "-b", "16", "-L", raw, "remix", "1"});
  ASSERT_TRUE(sox.ok()) << sox.err;
  const std::vector<int16_t> expected = soundtest::readRaw16(raw);  // 0.5 s

  open(WaveFormat::pcm(22050, 16, 1), 0);
  ASSERT_EQ(device_->start(), WaveResult::Ok);
  // 800 ms outlasts the half-second file, so the tail must be silence.
  advance(800, 10);
  const std::vector<int16_t> samples = allSamples16();
  ASSERT_GT(samples.size(), expected.size());
  // The file's samples come first and in full, from the very start of delivery.
  EXPECT_EQ(std::vector<int16_t>(samples.begin(),
                                 samples.begin() + static_cast<std::ptrdiff_t>(expected.size())),
            expected);
  for (size_t i = expected.size(); i < samples.size(); ++i) ASSERT_EQ(samples[i], 0);
}

TEST_F(WaveInTest, StopEndsDeliveryAndStartResumes) {
  open(WaveFormat::pcm(8000, 16, 1), 160);  // 10 ms blocks
  ASSERT_EQ(device_->start(), WaveResult::Ok);
  advance(100);
  const size_t before = blocks().size();
  // 100 ms at one 10 ms block each gives exactly 10 blocks.
  EXPECT_EQ(before, 10u);
  EXPECT_GT(device_->peakLevel(), 0u);
  // The process-wide input peak follows this device while it runs.
  EXPECT_EQ(waveio::currentInputPeak(), device_->peakLevel());
  ASSERT_EQ(device_->stop(), WaveResult::Ok);
  // Stopping clears both the device's peak and the process-wide peak.
  EXPECT_EQ(device_->peakLevel(), 0u);
  EXPECT_EQ(waveio::currentInputPeak(), 0u);
  advance(100);
  EXPECT_EQ(blocks().size(), before);
  ASSERT_EQ(device_->start(), WaveResult::Ok);
  advance(50);
  // 50 ms after the restart yields exactly 5 more blocks.
  EXPECT_EQ(blocks().size(), before + 5);
  ASSERT_EQ(device_->close(), WaveResult::Ok);
  // A closed device refuses start with InvalidHandle.
  EXPECT_EQ(device_->start(), WaveResult::InvalidHandle);
}

TEST_F(WaveInTest, StartDropsThePartBlockGatheredBeforeTheStop) {
  open(WaveFormat::pcm(8000, 16, 1), 240);  // 15 ms blocks; the card delivers 10 ms pieces
  ASSERT_EQ(device_->start(), WaveResult::Ok);
  advance(10);  // 10 ms gathered: not a block yet
  ASSERT_EQ(device_->stop(), WaveResult::Ok);
  ASSERT_EQ(device_->start(), WaveResult::Ok);
  advance(10);  // another 10 ms: still not a block, the earlier part was dropped
  EXPECT_TRUE(blocks().empty());
  advance(10);
  // 20 ms after the restart, two 10 ms pieces hold 160 frames. That reaches the 120 frames a block
  // needs, so exactly one 240-byte block arrives.
  ASSERT_EQ(blocks().size(), 1u);
  EXPECT_EQ(device_->bytesDelivered(), 240u);
}

TEST_F(WaveInTest, HandlerMayStopTheDevice) {
  // The handler reaches the device through self, which is set after open and before start.
  WaveIn* self = nullptr;
  int calls = 0;
  ASSERT_EQ(WaveIn::open(
                device_, 0, WaveFormat::pcm(8000, 16, 1),
                [&](const uint8_t*, uint32_t) {
                  ++calls;
                  self->stop();
                },
                160, card_),
            WaveResult::Ok);
  self = device_.get();
  ASSERT_EQ(device_->start(), WaveResult::Ok);
  advance(100);
  // 100 ms would give 10 blocks, but the stop inside the first call ends delivery at once.
  EXPECT_EQ(calls, 1);
}

}  // namespace
