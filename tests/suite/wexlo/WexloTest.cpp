// The media information record against AVI files written by ffmpeg: the content words, the
// clock factor that turns the panel's media-player position into seconds, and failures.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "support/AviFixtures.h"
#include "support/ToolRun.h"
#include "wexlo/MediaRecord.h"
#include "wexlo/Wexlo.h"

using avitest::AviRecipe;
using wexlo::MediaRecord;

namespace {

// The panel's record: room for 96 bytes, and a guard after it that must stay untouched.
struct Record {
  std::array<uint8_t, 128> bytes;
  Record() { bytes.fill(0xAB); }
  uint32_t word(size_t offset) const {
    uint32_t v;
    std::memcpy(&v, &bytes[offset], 4);
    return v;
  }
  bool guardIntact() const {
    for (size_t i = MediaRecord::kSize; i < bytes.size(); ++i)
      if (bytes[i] != 0xAB) return false;
    return true;
  }
};

class WexloOnFfmpegAvi : public ::testing::TestWithParam<AviRecipe> {};

TEST_P(WexloOnFfmpegAvi, FillsTheRecordAsFfprobeSeesTheFile) {
  const AviRecipe& recipe = GetParam();
  std::string path = avitest::makeAvi(recipe);
  ASSERT_FALSE(path.empty());
  Record r;
  ASSERT_NE(GetWexlo(path.c_str(), r.bytes.data()), 0);
  EXPECT_TRUE(r.guardIntact());

  bool hasVideo = !recipe.codec.empty();
  bool hasSound = recipe.sampleRate != 0;
  // Content present: the words at 4 and 8.
  EXPECT_NE(r.word(MediaRecord::kVideoFrames) != 0 || r.word(MediaRecord::kSoundBlocks) != 0,
            false);
  EXPECT_EQ(r.word(MediaRecord::kVideoFrames) != 0, hasVideo);
  EXPECT_EQ(r.word(MediaRecord::kSoundBlocks) != 0, hasSound);
  if (hasVideo) {
    EXPECT_EQ(std::to_string(r.word(MediaRecord::kVideoFrames)),
              avitest::probe(path, "v", "nb_read_packets"));
    EXPECT_EQ(std::to_string(r.word(MediaRecord::kWidth)), avitest::probe(path, "v", "width"));
    EXPECT_EQ(std::to_string(r.word(MediaRecord::kHeight)), avitest::probe(path, "v", "height"));
  }
  if (hasSound) {
    EXPECT_EQ(std::to_string(r.word(MediaRecord::kSampleRate)),
              avitest::probe(path, "a", "sample_rate"));
    EXPECT_EQ(std::to_string(r.word(MediaRecord::kChannels)),
              avitest::probe(path, "a", "channels"));
  }
  EXPECT_EQ(r.word(MediaRecord::kFileSizeLow), avitest::readAll(path).size());

  // The panel's clock: a media-player position (milliseconds) times the factor at byte 92,
  // divided by 1,000,000, gives seconds. At the end of the file that is ffprobe's duration.
  uint32_t factor = r.word(MediaRecord::kClockFactor);
  uint32_t lengthMs = hasVideo ? r.word(MediaRecord::kVideoMs) : r.word(MediaRecord::kSoundMs);
  double seconds = double(lengthMs) * factor / 1000000.0;
  std::string type = hasVideo ? "v" : "a";
  double probed = std::stod(avitest::probe(path, type, "duration"));
  // ffprobe counts whole sound packets (1024 samples from ffmpeg's tone source).
  EXPECT_NEAR(seconds, probed, hasVideo ? 0.002 : 1024.0 / recipe.sampleRate);
  EXPECT_NEAR(seconds, recipe.seconds, 1.0 / (recipe.fps ? recipe.fps : 10));
}

INSTANTIATE_TEST_SUITE_P(Files, WexloOnFfmpegAvi,
                         ::testing::Values(AviRecipe{"mjpeg", 176, 144, 15, 1.0, 0, 1},
                                           AviRecipe{"mjpeg", 352, 288, 15, 1.0, 22050, 2},
                                           AviRecipe{"rawvideo", 160, 120, 10, 1.0, 8000, 1},
                                           AviRecipe{"mjpeg", 640, 480, 5, 2.0, 11025, 1},
                                           AviRecipe{"", 0, 0, 0, 1.0, 11025, 1}),
                         [](const auto& info) {
                           std::string n = info.param.name();
                           for (char& c : n)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

TEST(Wexlo, FailureLeavesTheRecordZero) {
  std::string bmp = avitest::makeBmp(16, 16, "bgr24");
  std::string wav = avitest::scratchDir() + "/wexlo_tone.wav";
  ASSERT_TRUE(corvana::test::runTool({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f",
                                      "lavfi", "-i", "sine=duration=0.2", wav})
                  .ok());
  std::string missing = avitest::scratchDir() + "/missing.avi";
  for (const std::string& path : {bmp, wav, missing, avitest::scratchDir()}) {
    SCOPED_TRACE(path);
    Record r;
    EXPECT_EQ(GetWexlo(path.c_str(), r.bytes.data()), 0);
    for (size_t i = 0; i < MediaRecord::kSize; ++i) ASSERT_EQ(r.bytes[i], 0) << i;
    EXPECT_TRUE(r.guardIntact());
  }
  Record r;
  EXPECT_EQ(GetWexlo(nullptr, r.bytes.data()), 0);
  EXPECT_EQ(GetWexlo(bmp.c_str(), nullptr), 0);
}

}  // namespace
