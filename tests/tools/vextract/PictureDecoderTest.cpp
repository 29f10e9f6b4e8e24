// The stub's picture decoder against ffmpeg's own decoding of the same stream (the bgr24 frames
// beside the test stream): every picture, in both byte orders a display may want; and its
// scaler, set up once per size and byte order rather than once per picture.
#include "PictureDecoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vextract {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream cut at its picture start codes (22 bits, byte aligned in these streams).
std::vector<Bytes> SplitPictures(const Bytes& stream) {
  std::vector<size_t> starts;
  for (size_t i = 0; i + 2 < stream.size(); ++i)
    if (stream[i] == 0 && stream[i + 1] == 0 && (stream[i + 2] & 0xFC) == 0x80) starts.push_back(i);
  std::vector<Bytes> pictures;
  for (size_t k = 0; k < starts.size(); ++k) {
    const size_t end = k + 1 < starts.size() ? starts[k + 1] : stream.size();
    pictures.emplace_back(stream.begin() + static_cast<long>(starts[k]),
                          stream.begin() + static_cast<long>(end));
  }
  return pictures;
}

TEST(PictureDecoder, PicturesMatchFfmpegInBothByteOrdersWithOneScalerPerSize) {
  const std::string data = CORVANA_TEST_DATA "/h263/qcif-baseline.h263";
  const std::vector<Bytes> pictures = SplitPictures(ReadFile(data));
  const Bytes reference = ReadFile(data + ".bgr24");
  constexpr int kWidth = 176, kHeight = 144;
  constexpr size_t kFrameBytes = size_t{kWidth} * kHeight * 3;
  ASSERT_EQ(pictures.size(), 10u);
  ASSERT_EQ(reference.size(), kFrameBytes * pictures.size());

  PictureDecoder decoder;
  ASSERT_TRUE(decoder.valid());
  ScaledPicture picture;
  for (size_t i = 0; i < pictures.size(); ++i) {
    SCOPED_TRACE("picture " + std::to_string(i));
    ASSERT_TRUE(decoder.decode(pictures[i]));
    for (const bool lsbFirst : {true, false}) {
      ASSERT_TRUE(decoder.scale(kWidth, kHeight, lsbFirst, picture));
      ASSERT_EQ(picture.pixels.size(), size_t{kWidth} * kHeight * 4);
      // B, G, R, unused (least significant byte first) or unused, R, G, B.
      const int blue = lsbFirst ? 0 : 3, green = lsbFirst ? 1 : 2, red = lsbFirst ? 2 : 1;
      long difference = 0;
      const uint8_t* theirs = reference.data() + kFrameBytes * i;
      for (size_t p = 0; p < size_t{kWidth} * kHeight; ++p) {
        const uint8_t* ours = picture.pixels.data() + p * 4;
        difference += std::abs(ours[blue] - theirs[p * 3]) +
                      std::abs(ours[green] - theirs[p * 3 + 1]) +
                      std::abs(ours[red] - theirs[p * 3 + 2]);
      }
      EXPECT_LT(static_cast<double>(difference) / static_cast<double>(kFrameBytes), 1.0)
          << (lsbFirst ? "BGR0" : "0RGB");
    }
  }
  // One scaler for each byte order, as the order changed with every picture; then one for the
  // doubled size, kept for every later picture.
  EXPECT_EQ(decoder.scalersMade(), 2 * static_cast<int>(pictures.size()));
  const int before = decoder.scalersMade();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(decoder.scale(2 * kWidth, 2 * kHeight, true, picture));
  EXPECT_EQ(decoder.scalersMade(), before + 1);
  EXPECT_EQ(picture.width, 2 * kWidth);
  EXPECT_EQ(picture.height, 2 * kHeight);
}

}  // namespace
}  // namespace vextract
