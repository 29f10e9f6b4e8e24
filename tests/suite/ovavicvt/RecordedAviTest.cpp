// The AVI the capture library records ("ovAVIFile.avi", Motion JPEG with 11025 Hz PCM sound)
// reads back through the inspection operations and the media information record as ffprobe
// reads it, and converts into a message. Recorded on a manual clock with the built-in sound card.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/AviFixtures.h"
#include "h263enc/H263Encoder.h"
#include "messagefile/MessageCheck.h"
#include "ovavicvt/AviConverter.h"
#include "ovvideo/AviRecorder.h"
#include "platform/ManualClock.h"
#include "tarvik/Tarvik.h"
#include "waveio/SoundSystem.h"
#include "waveio/VirtualSoundCard.h"
#include "wexlo/MediaRecord.h"
#include "wexlo/Wexlo.h"

namespace {

using wexlo::MediaRecord;

// One parameter set: the picture size, how many pictures are recorded, and whether the recording
// has sound.
struct Recording {
  int width;
  int height;
  int pictures;
  bool audio;
};

// gtest calls this to print the parameter in failure messages; it shows the size and sound but not
// the picture count.
void PrintTo(const Recording& r, std::ostream* os) {
  *os << r.width << "x" << r.height << (r.audio ? " with sound" : " without sound");
}

// Each test gets its own manual clock, a virtual sound card driven by that clock, and a temporary
// folder that is removed with the fixture.
class RecordedAvi : public ::testing::TestWithParam<Recording> {
 protected:
  platform::ManualClock clock{1000};
  waveio::VirtualSoundCard card{clock};
  QTemporaryDir dir;

  // The recorder's sound comes from the installed card, so the card is installed before recording.
  // TearDown clears it so no later test uses this fixture's card after it is destroyed.
  void SetUp() override { waveio::setSoundCard(&card); }
  void TearDown() override { waveio::setSoundCard(nullptr); }

  // Records the pictures 100 ms apart (10 per second) and returns the AVI's path.
  std::string record(const Recording& r) {
    ovvideo::AviRecorder recorder;
    ovvideo::AviRecorder::Settings settings;
    settings.folder = dir.path();
    settings.size = QSize(r.width, r.height);
    settings.frameRate = 10;
    settings.audio = r.audio;
    // Allows 1 << 30 (1073741824) of disk space for the recording.
    settings.space = std::make_shared<ovvideo::DiskSpace>(int64_t(1) << 30);
    // An empty path means a step failed; the test asserts a non-empty path.
    if (!recorder.start(settings)) return "";
    // The buffer holds height rows of bgrRowBytes(width) bytes each, so it uses the encoder's row
    // length and not width * 3.
    std::vector<uint8_t> picture(h263enc::H263Encoder::bgrRowBytes(r.width) * size_t(r.height));
    for (int i = 0; i < r.pictures; ++i) {
      // Each picture gets a different byte pattern, truncated to 8 bits. For example, picture 1,
      // byte 2 is 2 * 7 + 1 * 13 = 27.
      for (size_t b = 0; b < picture.size(); ++b) picture[b] = uint8_t(b * 7 + i * 13);
      uint32_t compressed = 0;
      // The picture's time is i * 100, giving 0, 100, 200 and so on, which matches the 10 per
      // second set above.
      if (!recorder.addPicture(picture.data(), picture.size(), uint32_t(i * 100), compressed))
        return "";
      // The clock is moved on by the same 100 and the card is settled before the next picture is
      // added.
      clock.advance(100);
      card.settle();
    }
    if (!recorder.finish()) return "";
    return recorder.path().toStdString();
  }
};

TEST_P(RecordedAvi, ReadsBackAndConverts) {
  const Recording& r = GetParam();
  std::string avi = record(r);
  ASSERT_FALSE(avi.empty());

  // CheckAviFormat fills in the width and the height, in that order.
  int32_t size[2] = {0, 0};
  EXPECT_NE(CheckAviFormat(avi.c_str(), size), 0);
  EXPECT_EQ(size[0], r.width);
  EXPECT_EQ(size[1], r.height);
  // Only the low byte of CheckAviAdo's result is tested: it is non-zero exactly when the recording
  // has sound, and this agrees with ffprobe finding an audio stream.
  EXPECT_EQ((CheckAviAdo(avi.c_str()) & 0xFF) != 0, r.audio);
  EXPECT_EQ((CheckAviAdo(avi.c_str()) & 0xFF) != 0,
            !avitest::probe(avi, "a", "codec_name").empty());

  // The record starts zeroed. The lambda copies 4 bytes at an offset in host byte order, using
  // memcpy so the read needs no alignment.
  std::array<uint8_t, MediaRecord::kSize> record{};
  ASSERT_NE(GetWexlo(avi.c_str(), record.data()), 0);
  auto word = [&](size_t offset) {
    uint32_t v;
    std::memcpy(&v, &record[offset], 4);
    return v;
  };
  EXPECT_EQ(word(MediaRecord::kVideoFrames), uint32_t(r.pictures));
  EXPECT_EQ(std::to_string(word(MediaRecord::kVideoFrames)),
            avitest::probe(avi, "v", "nb_read_packets"));
  EXPECT_EQ(word(MediaRecord::kSoundBlocks) != 0, r.audio);
  if (r.audio) {
    EXPECT_EQ(word(MediaRecord::kSampleRate), 11025u);
  }
  // The length in seconds is kVideoMs * kClockFactor / 1000000. For 12 pictures, 1200 * 1000 /
  // 1000000 = 1.2 s, which equals 12 / 10.
  EXPECT_EQ(word(MediaRecord::kClockFactor), 1000u);
  // Its length in seconds by the panel's clock formula, from a position in milliseconds.
  double seconds =
      double(word(MediaRecord::kVideoMs)) * word(MediaRecord::kClockFactor) / 1000000.0;
  EXPECT_NEAR(seconds, r.pictures / 10.0, 0.001);

  // The converted message is written into the same temporary folder, so it is removed with the
  // fixture.
  std::string target = (dir.path() + "/recorded.exe").toStdString();
  auto status =
      ovavicvt::AviConverter(QStringLiteral(CORVANA_PANEL_DIR "/_VExtract.exe"))
          .convert(QString::fromStdString(avi), QString::fromStdString(target), 70, nullptr);
  ASSERT_TRUE(status.ok()) << status.error().toStdString();
  // The converted file is read back whole and checked. It must hold one frame per recorded
  // picture, the recorded width, and sound bytes only when sound was recorded.
  auto outcome = messagefile::CheckMessage(avitest::readAll(target));
  ASSERT_TRUE(outcome.ok()) << outcome.error().error().toStdString();
  EXPECT_EQ(outcome.value().frameCount, uint32_t(r.pictures));
  EXPECT_EQ(outcome.value().header.width, r.width);
  EXPECT_EQ(outcome.value().audioBytes != 0, r.audio);
}

// Two of the three cases have sound. The name generator gives names such as "176x144_sound" and
// "320x240_silent".
INSTANTIATE_TEST_SUITE_P(Recordings, RecordedAvi,
                         ::testing::Values(Recording{176, 144, 12, true},
                                           Recording{320, 240, 8, false},
                                           Recording{160, 120, 10, true}),
                         [](const auto& info) {
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height) +
                                  (info.param.audio ? "_sound" : "_silent");
                         });

}  // namespace
