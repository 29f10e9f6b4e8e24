// The ALSA backend on ALSA's "null" device (present wherever alsa-lib is, no sound hardware
// needed): buffers written to a wave-out device come back in order, reset returns the rest, and
// a wave-in device delivers blocks. A device name that does not exist counts as no device.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "SoundTestSupport.h"
#include "platform/MessageWindow.h"
#include "waveio/AlsaSoundCard.h"
#include "waveio/WaveIn.h"
#include "waveio/WaveOut.h"

namespace {

using waveio::AlsaSoundCard;
using waveio::WaveFormat;
using waveio::WaveHeader;
using waveio::WaveIn;
using waveio::WaveOut;
using waveio::WaveResult;

// The null device has no clock of its own: it takes sound as fast as it is given. The real-time
// limit below is only a safety net against a hang.
constexpr auto kSafetyNet = std::chrono::seconds(20);

TEST(AlsaSoundCard, AMissingDeviceMeansNoDevice) {
  AlsaSoundCard card("corvana_no_such_pcm", "corvana_no_such_pcm");
  EXPECT_FALSE(card.available());
  EXPECT_EQ(WaveOut::deviceCount(card), 0u);
  EXPECT_EQ(WaveIn::deviceCount(card), 0u);
  std::unique_ptr<WaveOut> out;
  EXPECT_EQ(WaveOut::open(out, 0, WaveFormat::gsm610(), nullptr, card), WaveResult::BadDeviceId);
  std::unique_ptr<WaveIn> in;
  EXPECT_EQ(WaveIn::open(in, 0, WaveFormat::pcm(11025, 8), {}, 0, card), WaveResult::BadDeviceId);
}

class AlsaNullDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    soundtest::ensureApp();
    if (!card_.available()) GTEST_SKIP() << "ALSA's null device cannot be opened here";
  }
  AlsaSoundCard card_{"null", "null"};
};

TEST_F(AlsaNullDevice, WaveOutReturnsBuffersInOrderAndResetReturnsTheRest) {
  platform::MessageWindow window;
  std::vector<WaveHeader*> done;
  window.map().on(waveio::MM_WOM_DONE, [&](platform::Message& m) {
    done.push_back(reinterpret_cast<WaveHeader*>(m.lParam));
  });
  std::unique_ptr<WaveOut> device;
  ASSERT_EQ(WaveOut::open(device, waveio::WAVE_MAPPER, WaveFormat::gsm610(8000), &window, card_),
            WaveResult::Ok);

  std::vector<std::vector<uint8_t>> data(4, std::vector<uint8_t>(130, 0));
  std::vector<WaveHeader> headers(4);
  for (size_t i = 0; i < headers.size(); ++i) {
    headers[i].lpData = data[i].data();
    headers[i].dwBufferLength = 130;
    ASSERT_EQ(device->prepareHeader(&headers[i]), WaveResult::Ok);
    ASSERT_EQ(device->write(&headers[i]), WaveResult::Ok);
  }
  const auto deadline = std::chrono::steady_clock::now() + kSafetyNet;
  while (done.size() < headers.size() && std::chrono::steady_clock::now() < deadline) {
    platform::ProcessPostedMessages();
    std::this_thread::yield();
  }
  ASSERT_EQ(done.size(), headers.size());
  for (size_t i = 0; i < headers.size(); ++i) EXPECT_EQ(done[i], &headers[i]);

  // Reset with buffers queued (paused, so none can finish meanwhile) returns all of them.
  ASSERT_EQ(device->pause(), WaveResult::Ok);
  for (size_t i = 0; i < 2; ++i) ASSERT_EQ(device->write(&headers[i]), WaveResult::Ok);
  ASSERT_EQ(device->reset(), WaveResult::Ok);
  platform::ProcessPostedMessages();
  ASSERT_EQ(done.size(), headers.size() + 2);
  EXPECT_EQ(done[4], &headers[0]);
  EXPECT_EQ(done[5], &headers[1]);
  EXPECT_EQ(device->close(), WaveResult::Ok);
}

TEST_F(AlsaNullDevice, WaveInDeliversBlocks) {
  std::mutex mutex;
  std::condition_variable arrived;
  size_t blocks = 0;
  std::unique_ptr<WaveIn> device;
  ASSERT_EQ(WaveIn::open(
                device, 0, WaveFormat::gsm610(11025),
                [&](const uint8_t*, uint32_t bytes) {
                  EXPECT_EQ(bytes, 65u);
                  std::lock_guard lock(mutex);
                  ++blocks;
                  arrived.notify_all();
                },
                65, card_),
            WaveResult::Ok);
  ASSERT_EQ(device->start(), WaveResult::Ok);
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(arrived.wait_for(lock, kSafetyNet, [&] { return blocks >= 3; }));
  }
  ASSERT_EQ(device->stop(), WaveResult::Ok);
  EXPECT_EQ(device->close(), WaveResult::Ok);
}

}  // namespace
