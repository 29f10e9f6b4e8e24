// The wave-out device on the built-in card and a manual clock: buffers come back as MM_WOM_DONE
// in order at the format's rate, pause holds them, reset returns all of them, refused formats
// and missing devices give errors, and what is played is what sox decodes.
#include <gtest/gtest.h>

#include <memory>

#include "SoundTestSupport.h"
#include "gsm610/Gsm610Wav.h"
#include "platform/ManualClock.h"
#include "platform/LittleEndian.h"
#include "platform/MessageWindow.h"
#include "waveio/SoundLevels.h"
#include "waveio/SoundSystem.h"
#include "waveio/VirtualSoundCard.h"
#include "waveio/WaveOut.h"

namespace {

using waveio::VirtualSoundCard;
using waveio::WaveFormat;
using waveio::WaveHeader;
using waveio::WaveOut;
using waveio::WaveResult;

// A header with its own data block.
struct Buffer {
  // The header points into this Buffer's own vector. The fixture holds Buffers by unique_ptr, so
  // neither the vector nor the header moves after a write.
  explicit Buffer(std::vector<uint8_t> bytes, uintptr_t user = 0) : data(std::move(bytes)) {
    header.lpData = data.data();
    header.dwBufferLength = static_cast<uint32_t>(data.size());
    // dwUser marks the buffer so it can be identified when it comes back.
    header.dwUser = user;
  }
  std::vector<uint8_t> data;
  WaveHeader header;
};

std::vector<uint8_t> pcm16Bytes(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> bytes;
  // Each sample becomes two little-endian bytes, the layout of 16-bit PCM buffers.
  for (int16_t s : samples) platform::AppendLe16(bytes, static_cast<uint16_t>(s));
  return bytes;
}

// The first tick at which `frames` frames played from `start` at `rate` have all been heard.
uint32_t endTick(uint32_t start, uint64_t frames, uint32_t rate) {
  // Rounds up: 640 frames at 11025 Hz are 58.05 ms, so they end at start + 59.
  return start + static_cast<uint32_t>((frames * 1000 + rate - 1) / rate);
}

// Runs a wave-out device on a built-in card whose manual clock starts at kStart. Each MM_WOM_DONE
// posted to window_ is recorded with its wParam, its header and the tick at which it was handled.
class WaveOutTest : public ::testing::Test {
 protected:
  // Every expected tick is computed from this start value, not from zero.
  static constexpr uint32_t kStart = 5000;

  struct Done {
    uintptr_t device;
    WaveHeader* header;
    uint32_t tick;
  };

  WaveOutTest() : clock_(kStart), card_(clock_) {
    // Runs before anything can be posted, since posted completions need the Qt application.
    soundtest::ensureApp();
    window_.map().on(waveio::MM_WOM_DONE, [this](platform::Message& m) {
      done_.push_back(Done{m.wParam, reinterpret_cast<WaveHeader*>(m.lParam), clock_.tickCount()});
    });
  }

  // Destroys the device before clearing the process-wide card, so no test leaves setSoundCard
  // pointing at this fixture's card.
  ~WaveOutTest() override {
    device_.reset();
    waveio::setSoundCard(nullptr);
  }

  void open(const WaveFormat& format) {
    ASSERT_EQ(WaveOut::open(device_, waveio::WAVE_MAPPER, format, &window_, card_), WaveResult::Ok);
    ASSERT_NE(device_, nullptr);
  }

  Buffer& add(std::vector<uint8_t> bytes) {
    // dwUser becomes 1000 plus the buffer's index, which the rate test checks on return.
    buffers_.push_back(std::make_unique<Buffer>(std::move(bytes), 1000 + buffers_.size()));
    return *buffers_.back();
  }

  void write(Buffer& buffer) {
    ASSERT_EQ(device_->prepareHeader(&buffer.header), WaveResult::Ok);
    ASSERT_EQ(device_->write(&buffer.header), WaveResult::Ok);
  }

  // Lets everything due now happen and delivers the posted completions.
  void deliver() {
    // settle runs the card's work due at the current tick; ProcessPostedMessages then hands the
    // resulting MM_WOM_DONE messages to window_.
    ASSERT_TRUE(card_.settle());
    platform::ProcessPostedMessages();
  }

  // Moves the clock on one millisecond at a time, delivering completions at each step.
  void advance(uint32_t ms) {
    // One-millisecond steps make each recorded completion tick exact.
    for (uint32_t i = 0; i < ms; ++i) {
      clock_.advance(1);
      deliver();
    }
  }

  platform::ManualClock clock_;
  VirtualSoundCard card_;
  platform::MessageWindow window_;
  std::unique_ptr<WaveOut> device_;
  std::vector<std::unique_ptr<Buffer>> buffers_;
  std::vector<Done> done_;
};

struct RateCase {
  const char* name;
  WaveFormat format;
  uint32_t bufferBytes;
};

void PrintTo(const RateCase& c, std::ostream* os) { *os << c.name; }

class WaveOutRate : public WaveOutTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(WaveOutRate, ReturnsBuffersInOrderAtTheFormatsRate) {
  const RateCase& c = GetParam();
  open(c.format);
  // Whole frames per buffer: 130 GSM bytes give 640; 1102 bytes of 8-bit mono give 1102; 4408
  // bytes of 16-bit stereo give 1102; 2000 bytes of 16-bit mono give 1000.
  const uint64_t frames = c.format.framesIn(c.bufferBytes);
  ASSERT_GT(frames, 0u);
  constexpr int kBuffers = 4;
  for (int i = 0; i < kBuffers; ++i)
    write(add(std::vector<uint8_t>(c.bufferBytes,
                                   c.format.isPcm() && c.format.wBitsPerSample == 8 ? 128 : 0)));
  EXPECT_EQ(device_->queuedCount(), size_t{kBuffers});

  const uint32_t last = endTick(kStart, frames * kBuffers, c.format.nSamplesPerSec);
  // Runs 5 ms past the last expected completion to show that no extra message arrives.
  advance(last - kStart + 5);

  ASSERT_EQ(done_.size(), size_t{kBuffers});
  for (int i = 0; i < kBuffers; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(done_[i].device, reinterpret_cast<uintptr_t>(device_.get()));
    EXPECT_EQ(done_[i].header, &buffers_[i]->header);
    // Buffers play back to back, so buffer i ends after (i + 1) x frames. For GSM at 11025 Hz that
    // is 59, 117, 175 and 233 ms after kStart.
    EXPECT_EQ(done_[i].tick, endTick(kStart, frames * (i + 1), c.format.nSamplesPerSec));
    // A returned header is marked done and stays prepared.
    EXPECT_EQ(buffers_[i]->header.dwFlags, WaveHeader::kDone | WaveHeader::kPrepared);
    EXPECT_EQ(buffers_[i]->header.dwUser, 1000u + i);
  }
  EXPECT_EQ(device_->queuedCount(), 0u);
  EXPECT_EQ(device_->close(), WaveResult::Ok);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, WaveOutRate,
    ::testing::Values(RateCase{"Gsm11025TwoBlocks", WaveFormat::gsm610(11025), 130},
                      RateCase{"Gsm8000TwoBlocks", WaveFormat::gsm610(8000), 130},
                      RateCase{"Pcm8Mono11025", WaveFormat::pcm(11025, 8, 1), 1102},
                      RateCase{"Pcm16Stereo22050", WaveFormat::pcm(22050, 16, 2), 4408},
                      RateCase{"Pcm16Mono44100", WaveFormat::pcm(44100, 16, 1), 2000}),
    [](const ::testing::TestParamInfo<RateCase>& info) { return std::string(info.param.name); });

TEST_F(WaveOutTest, PauseHoldsBuffersAndRestartContinuesWhereItStopped) {
  const WaveFormat gsm = WaveFormat::gsm610(11025);
  open(gsm);
  for (int i = 0; i < 3; ++i) write(add(std::vector<uint8_t>(130, 0)));
  // At 30 ms no buffer is complete; the first ends at 59 ms.
  advance(30);
  ASSERT_EQ(device_->pause(), WaveResult::Ok);
  EXPECT_TRUE(device_->paused());
  advance(1000);
  EXPECT_TRUE(done_.empty());
  EXPECT_EQ(device_->queuedCount(), 3u);

  ASSERT_EQ(device_->restart(), WaveResult::Ok);
  const uint32_t resumedAt = clock_.tickCount();
  // The first 30 ms worth of whole frames were heard before the pause.
  const uint64_t heard = uint64_t{30} * 11025 / 1000;
  advance(200);
  ASSERT_EQ(done_.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(done_[i].header, &buffers_[i]->header);
    // Playing resumes where it stopped. Buffer 0 has 640 - 330 = 310 frames left and ends at
    // resumedAt + 29; later buffers follow 640 frames apart.
    EXPECT_EQ(done_[i].tick, endTick(resumedAt, 640 * (i + 1) - heard, 11025));
  }
}

TEST_F(WaveOutTest, WritesWhilePausedWaitForRestart) {
  open(WaveFormat::pcm(8000, 16, 1));
  ASSERT_EQ(device_->pause(), WaveResult::Ok);
  write(add(std::vector<uint8_t>(1600, 0)));  // 100 ms
  advance(500);
  EXPECT_TRUE(done_.empty());
  ASSERT_EQ(device_->restart(), WaveResult::Ok);
  advance(100);
  ASSERT_EQ(done_.size(), 1u);
  // 1600 bytes of 16-bit mono are 800 frames, or 100 ms. Timing starts at the restart at kStart +
  // 500, so the buffer ends at kStart + 600.
  EXPECT_EQ(done_[0].tick, kStart + 600);
}

struct ResetCase {
  const char* name;
  bool paused;
};

void PrintTo(const ResetCase& c, std::ostream* os) { *os << c.name; }

class WaveOutReset : public WaveOutTest, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(WaveOutReset, ReturnsEveryQueuedBufferAtOnceInOrder) {
  open(WaveFormat::gsm610(11025));
  for (int i = 0; i < 6; ++i) write(add(std::vector<uint8_t>(130, 0)));
  // Buffer 0 ends at 59 ms and buffer 1 at 117 ms, so after 60 ms exactly one has come back.
  advance(60);  // the first buffer has been heard
  ASSERT_EQ(done_.size(), 1u);
  if (GetParam().paused) {
    ASSERT_EQ(device_->pause(), WaveResult::Ok);
  }
  // Close is refused while buffers remain queued, whether playing or paused.
  EXPECT_EQ(device_->close(), WaveResult::StillPlaying);

  const uint32_t resetAt = clock_.tickCount();
  ASSERT_EQ(device_->reset(), WaveResult::Ok);
  EXPECT_EQ(device_->queuedCount(), 0u);
  // Reset also clears the paused state.
  EXPECT_FALSE(device_->paused());
  // The clock has not moved since the reset, so handling the posted completions now stamps them
  // all with resetAt.
  platform::ProcessPostedMessages();
  ASSERT_EQ(done_.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(done_[i].header, &buffers_[i]->header);
    EXPECT_EQ(buffers_[i]->header.dwFlags & WaveHeader::kInQueue, 0u);
    EXPECT_NE(buffers_[i]->header.dwFlags & WaveHeader::kDone, 0u);
    if (i > 0) {
      // Buffer 0 came back earlier, at its natural end, so only the others are checked against the
      // reset tick.
      EXPECT_EQ(done_[i].tick, resetAt);
    }
  }
  // Nothing comes back twice, however long the clock runs.
  advance(500);
  EXPECT_EQ(done_.size(), 6u);
  // Every returned header can be unprepared, after which close succeeds.
  for (auto& b : buffers_) EXPECT_EQ(device_->unprepareHeader(&b->header), WaveResult::Ok);
  EXPECT_EQ(device_->close(), WaveResult::Ok);
  // After close, writes are refused with InvalidHandle.
  EXPECT_EQ(device_->write(&buffers_[0]->header), WaveResult::InvalidHandle);
}

INSTANTIATE_TEST_SUITE_P(States, WaveOutReset,
                         ::testing::Values(ResetCase{"Playing", false}, ResetCase{"Paused", true}),
                         [](const ::testing::TestParamInfo<ResetCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(WaveOutTest, PlaysAgainAfterReset) {
  open(WaveFormat::pcm(8000, 8, 1));
  // 800 bytes of 8-bit mono at 8000 Hz are 100 ms; the reset 20 ms in returns the buffer early.
  write(add(std::vector<uint8_t>(800, 128)));
  advance(20);
  ASSERT_EQ(device_->reset(), WaveResult::Ok);
  platform::ProcessPostedMessages();
  ASSERT_EQ(done_.size(), 1u);
  const uint32_t writtenAt = clock_.tickCount();
  write(add(std::vector<uint8_t>(800, 128)));  // 100 ms from now
  advance(120);
  ASSERT_EQ(done_.size(), 2u);
  // Playback after a reset is timed from the new write, not from the old schedule.
  EXPECT_EQ(done_[1].tick, writtenAt + 100);
}

TEST_F(WaveOutTest, HeaderProtocol) {
  open(WaveFormat::pcm(8000, 8, 1));
  Buffer& a = add(std::vector<uint8_t>(80, 128));
  // Write needs a prepared header.
  EXPECT_EQ(device_->write(&a.header), WaveResult::Unprepared);
  EXPECT_EQ(device_->prepareHeader(nullptr), WaveResult::InvalidParam);
  EXPECT_EQ(device_->write(nullptr), WaveResult::InvalidParam);
  ASSERT_EQ(device_->prepareHeader(&a.header), WaveResult::Ok);
  EXPECT_EQ(a.header.dwFlags, WaveHeader::kPrepared);
  ASSERT_EQ(device_->write(&a.header), WaveResult::Ok);
  EXPECT_EQ(a.header.dwFlags, WaveHeader::kPrepared | WaveHeader::kInQueue);
  // A header already in the queue cannot be written again.
  EXPECT_EQ(device_->write(&a.header), WaveResult::InvalidParam);
  EXPECT_EQ(device_->unprepareHeader(&a.header), WaveResult::StillPlaying);
  advance(10);
  ASSERT_EQ(done_.size(), 1u);
  EXPECT_EQ(device_->unprepareHeader(&a.header), WaveResult::Ok);
  // Unprepare clears kPrepared and leaves only kDone.
  EXPECT_EQ(a.header.dwFlags, WaveHeader::kDone);
  // A header without data is refused; one of length 0 comes back at the next tick.
  Buffer& empty = add({});
  WaveHeader noData;
  // Only a length is set on this header; prepare refuses it.
  noData.dwBufferLength = 10;
  EXPECT_EQ(device_->prepareHeader(&noData), WaveResult::InvalidParam);
  write(empty);
  // A zero-length buffer holds no frames, so it returns at the next tick.
  advance(1);
  ASSERT_EQ(done_.size(), 2u);
  EXPECT_EQ(done_[1].header, &empty.header);
}

TEST_F(WaveOutTest, StartsAfreshAfterRunningDry) {
  open(WaveFormat::pcm(8000, 16, 1));
  write(add(std::vector<uint8_t>(160, 0)));  // 10 ms
  advance(300);
  ASSERT_EQ(done_.size(), 1u);
  // 160 bytes are 80 frames, or 10 ms at 8000 Hz.
  EXPECT_EQ(done_[0].tick, kStart + 10);
  const uint32_t writtenAt = clock_.tickCount();
  write(add(std::vector<uint8_t>(160, 0)));
  advance(20);
  ASSERT_EQ(done_.size(), 2u);
  // After the queue has run dry for 290 ms, the next buffer is timed from its own write, not from
  // the end of the previous one.
  EXPECT_EQ(done_[1].tick, writtenAt + 10);
}

struct RefusedCase {
  const char* name;
  WaveFormat format;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

// Takes the record by value, so each case changes its own copy.
WaveFormat changed(WaveFormat f, void (*change)(WaveFormat&)) {
  change(f);
  return f;
}

class WaveOutRefuses : public WaveOutTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(WaveOutRefuses, FormatsItCannotPlay) {
  // Each refused format reports BadFormat and leaves device_ null.
  EXPECT_EQ(WaveOut::open(device_, 0, GetParam().format, &window_, card_), WaveResult::BadFormat);
  EXPECT_EQ(device_, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, WaveOutRefuses,
    ::testing::Values(RefusedCase{"Adpcm", changed(WaveFormat::pcm(11025, 16),
                                                   [](WaveFormat& f) { f.wFormatTag = 2; })},
                      RefusedCase{"MuLaw", changed(WaveFormat::pcm(8000, 8),
                                                   [](WaveFormat& f) { f.wFormatTag = 7; })},
                      RefusedCase{"GsmStereo", changed(WaveFormat::gsm610(),
                                                       [](WaveFormat& f) { f.nChannels = 2; })},
                      RefusedCase{"Pcm24Bits", changed(WaveFormat::pcm(44100, 16),
                                                       [](WaveFormat& f) {
                                                         f.wBitsPerSample = 24;
                                                         // The alignment is set to match 24-bit mono, so only
                                                         // the sample size departs from a consistent record.
                                                         f.nBlockAlign = 3;
                                                       })},
                      RefusedCase{"PcmNoRate", WaveFormat::pcm(0, 16)}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST(WaveOutDevices, NoDevicesAndUnknownDevicesAreRefused) {
  platform::ManualClock clock;
  VirtualSoundCard none(clock, VirtualSoundCard::Options{0, 0, 0, 0});
  std::unique_ptr<WaveOut> device;
  EXPECT_EQ(WaveOut::deviceCount(none), 0u);
  // With no output devices, even the mapper open is refused.
  EXPECT_EQ(WaveOut::open(device, waveio::WAVE_MAPPER, WaveFormat::gsm610(), nullptr, none),
            WaveResult::BadDeviceId);
  EXPECT_EQ(device, nullptr);

  VirtualSoundCard one(clock);
  EXPECT_EQ(WaveOut::deviceCount(one), 1u);
  // A one-device card has only id 0.
  EXPECT_EQ(WaveOut::open(device, 1, WaveFormat::gsm610(), nullptr, one), WaveResult::BadDeviceId);
  EXPECT_EQ(WaveOut::open(device, 0, WaveFormat::gsm610(), nullptr, one), WaveResult::Ok);
}

TEST(WaveOutDevices, ADeviceInUseIsRefusedUntilClosed) {
  platform::ManualClock clock;
  VirtualSoundCard card(clock, VirtualSoundCard::Options{1, 1, 1, 1});
  std::unique_ptr<WaveOut> first, second;
  ASSERT_EQ(WaveOut::open(first, 0, WaveFormat::gsm610(), nullptr, card), WaveResult::Ok);
  // A second open of the same device gets Allocated while the first is open.
  EXPECT_EQ(WaveOut::open(second, 0, WaveFormat::gsm610(), nullptr, card), WaveResult::Allocated);
  ASSERT_EQ(first->close(), WaveResult::Ok);
  first.reset();
  // Once the first device is closed and destroyed, the device can be opened again.
  EXPECT_EQ(WaveOut::open(second, 0, WaveFormat::gsm610(), nullptr, card), WaveResult::Ok);
}

TEST_F(WaveOutTest, PlaysWhatSoxDecodesFromAGsmFile) {
  const std::vector<uint8_t> wav = soundtest::readBytes(soundtest::dataPath("sweep11025_gsm.wav"));
  gsm610::Gsm610Wav::Info info;
  // The header gives the rate, plus the data offset and length from which 130-byte buffers are
  // cut.
  ASSERT_TRUE(gsm610::Gsm610Wav::parse(wav.data(), wav.size(), info));
  // sox's decoding of the same file is the reference for what the card records.
  const std::vector<int16_t> sox = soundtest::readRaw16(soundtest::dataPath("sweep11025_gsm.raw"));
  // The card keeps every sample it plays, read back through recordedOutput.
  card_.setRecordOutput(true);
  open(WaveFormat::gsm610(info.samplesPerSec));

  // Queue the way the player does: up to 9 buffers of 130 bytes, refilled as they come back.
  const size_t count = info.dataBytes / 130;
  size_t next = 0;
  auto refill = [&] {
    // Keeps up to 9 buffers queued. It runs after every millisecond, so the queue never runs dry
    // while data remains.
    while (next < count && device_->queuedCount() < 9) {
      write(add(std::vector<uint8_t>(wav.begin() + info.dataOffset + next * 130,
                                     wav.begin() + info.dataOffset + (next + 1) * 130)));
      ++next;
    }
  };
  refill();
  // 5000 ms is only an upper bound; the loop ends once every buffer has come back.
  for (int ms = 0; ms < 5000 && done_.size() < count; ++ms) {
    advance(1);
    refill();
  }
  ASSERT_EQ(done_.size(), count);
  const std::vector<int16_t> played = card_.recordedOutput();
  // Each 130-byte buffer decodes to 640 samples.
  ASSERT_EQ(played.size(), count * 640);
  EXPECT_EQ(played, std::vector<int16_t>(sox.begin(),
                                         sox.begin() + static_cast<std::ptrdiff_t>(count * 640)));
  // Uninterrupted: the last buffer came back when all the sound had been heard.
  EXPECT_EQ(done_.back().tick, endTick(kStart, count * 640, info.samplesPerSec));
}

TEST_F(WaveOutTest, PeakLevelFollowsTheBufferBeingPlayed) {
  open(WaveFormat::pcm(8000, 16, 1));
  EXPECT_EQ(device_->peakLevel(), 0u);
  write(add(pcm16Bytes(soundtest::tone(400, 1000, 8000, 800))));   // 100 ms, peak 1000
  write(add(pcm16Bytes(soundtest::tone(400, 20000, 8000, 800))));  // 100 ms, peak 20000
  // Only the buffer being played counts; the louder second buffer does not show yet.
  EXPECT_EQ(device_->peakLevel(), 1000u);
  EXPECT_EQ(waveio::currentOutputPeak(), 1000u);
  // A second device playing louder sound leads the process-wide reading while it plays.
  std::unique_ptr<WaveOut> other;
  // This device has no window, so its completion never reaches done_, which therefore holds only
  // device_'s two buffers.
  ASSERT_EQ(WaveOut::open(other, 0, WaveFormat::pcm(8000, 16, 1), nullptr, card_), WaveResult::Ok);
  Buffer& loud = add(pcm16Bytes(soundtest::tone(400, 5000, 8000, 400)));  // 50 ms
  ASSERT_EQ(other->prepareHeader(&loud.header), WaveResult::Ok);
  ASSERT_EQ(other->write(&loud.header), WaveResult::Ok);
  // While both devices play, the process-wide reading is the 5000 of the louder one.
  EXPECT_EQ(waveio::currentOutputPeak(), 5000u);
  advance(50);
  // After 50 ms the 400-frame buffer has played, and the reading falls back to the first device.
  EXPECT_EQ(waveio::currentOutputPeak(), 1000u);
  other.reset();
  // By kStart + 100 the first 800-frame buffer has ended and the peak-20000 buffer is playing.
  advance(50);
  EXPECT_EQ(device_->peakLevel(), 20000u);
  EXPECT_EQ(waveio::currentOutputPeak(), 20000u);
  ASSERT_EQ(device_->pause(), WaveResult::Ok);
  // A paused device reports no peak.
  EXPECT_EQ(device_->peakLevel(), 0u);
  ASSERT_EQ(device_->restart(), WaveResult::Ok);
  advance(100);
  // After 100 more ms both buffers have played; with nothing queued, the peak is zero.
  EXPECT_EQ(device_->peakLevel(), 0u);
  EXPECT_EQ(waveio::currentOutputPeak(), 0u);
  ASSERT_EQ(done_.size(), 2u);
}

TEST_F(WaveOutTest, TraditionalCallsOnTheChosenCard) {
  waveio::setSoundCard(&card_);
  EXPECT_EQ(waveio::waveOutGetNumDevs(), 1u);
  waveio::HWAVEOUT handle = nullptr;
  const WaveFormat format = WaveFormat::gsm610(8000);
  // Completions carry this handle as wParam, as checked below.
  ASSERT_EQ(waveio::waveOutOpen(&handle, waveio::WAVE_MAPPER, &format, &window_), WaveResult::Ok);
  ASSERT_NE(handle, nullptr);
  Buffer& a = add(std::vector<uint8_t>(130, 0));
  Buffer& b = add(std::vector<uint8_t>(130, 0));
  for (Buffer* buffer : {&a, &b}) {
    ASSERT_EQ(waveio::waveOutPrepareHeader(handle, &buffer->header), WaveResult::Ok);
    ASSERT_EQ(waveio::waveOutWrite(handle, &buffer->header), WaveResult::Ok);
  }
  ASSERT_EQ(waveio::waveOutPause(handle), WaveResult::Ok);
  // Pausing and at once restarting leaves the timing unchanged: 640 GSM frames at 8000 Hz end at
  // kStart + 80.
  ASSERT_EQ(waveio::waveOutRestart(handle), WaveResult::Ok);
  advance(80);
  ASSERT_EQ(done_.size(), 1u);
  EXPECT_EQ(done_[0].device, reinterpret_cast<uintptr_t>(handle));
  EXPECT_EQ(done_[0].tick, kStart + 80);
  // The second buffer is still queued, so close is refused until the reset.
  EXPECT_EQ(waveio::waveOutClose(handle), WaveResult::StillPlaying);
  ASSERT_EQ(waveio::waveOutReset(handle), WaveResult::Ok);
  platform::ProcessPostedMessages();
  EXPECT_EQ(done_.size(), 2u);
  // Only a is unprepared, yet close succeeds with b returned but still prepared.
  EXPECT_EQ(waveio::waveOutUnprepareHeader(handle, &a.header), WaveResult::Ok);
  EXPECT_EQ(waveio::waveOutClose(handle), WaveResult::Ok);

  const WaveFormat refused = [] {
    WaveFormat f = WaveFormat::pcm(8000, 16);
    f.wFormatTag = 0x55;
    return f;
  }();
  EXPECT_EQ(waveio::waveOutOpen(&handle, 0, &refused, &window_), WaveResult::BadFormat);
  // A refused open sets the handle back to null, although it held the earlier handle.
  EXPECT_EQ(handle, nullptr);
  // A null handle is refused with InvalidHandle.
  EXPECT_EQ(waveio::waveOutWrite(nullptr, &a.header), WaveResult::InvalidHandle);
}

}  // namespace
