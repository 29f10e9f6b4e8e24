// Bitmap2Jpeg against pictures written by ffmpeg: the JPEG decodes with djpeg to the BMP's
// pixels (as ffmpeg reads them) within JPEG's error, and anything that is not a 24-bit BMP fails
// without leaving a file behind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "support/AviFixtures.h"
#include "support/ToolRun.h"
#include "platform/LittleEndian.h"
#include "plenjo/BmpImage.h"
#include "plenjo/Plenjo.h"

namespace {

namespace fs = std::filesystem;

// Pixels of a picture file as packed RGB, decoded by ffmpeg (BMP) or djpeg (JPEG, as PPM).
std::vector<unsigned char> rgbByFfmpeg(const std::string& path) {
  std::string out = path + ".rgb";
  if (!corvana::test::runTool({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", path, "-f",
                               "rawvideo", "-pix_fmt", "rgb24", out})
           .ok())
    return {};
  auto bytes = avitest::readAll(out);
  std::remove(out.c_str());
  return bytes;
}

std::vector<unsigned char> rgbByDjpeg(const std::string& path, int& width, int& height) {
  std::string out = path + ".ppm";
  if (!corvana::test::runTool({"djpeg", "-ppm", "-outfile", out, path}).ok()) return {};
  auto bytes = avitest::readAll(out);
  std::remove(out.c_str());
  // "P6\n<w> <h>\n255\n" then the pixels.
  int maxval = 0, consumed = 0;
  std::string head(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), 64));
  if (std::sscanf(head.c_str(), "P6 %d %d %d%n", &width, &height, &maxval, &consumed) != 3)
    return {};
  return std::vector<unsigned char>(bytes.begin() + consumed + 1, bytes.end());
}

struct Size {
  int width;
  int height;
};

class Bitmap2JpegSizes : public ::testing::TestWithParam<Size> {};

TEST_P(Bitmap2JpegSizes, DecodesToTheBmpPixelsAtQuality100) {
  auto [w, h] = GetParam();
  std::string bmp = avitest::makeBmp(w, h, "bgr24");
  ASSERT_FALSE(bmp.empty());
  std::string jpeg =
      avitest::scratchDir() + "/out_" + std::to_string(w) + "x" + std::to_string(h) + ".jpg";
  std::remove(jpeg.c_str());
  ASSERT_NE(Bitmap2Jpeg(bmp.c_str(), jpeg.c_str(), 100), 0);

  auto expected = rgbByFfmpeg(bmp);
  int jw = 0, jh = 0;
  auto actual = rgbByDjpeg(jpeg, jw, jh);
  EXPECT_EQ(jw, w);
  EXPECT_EQ(jh, h);
  ASSERT_EQ(expected.size(), size_t(w) * h * 3);
  ASSERT_EQ(actual.size(), expected.size());
  double sum = 0;
  int worst = 0;
  for (size_t i = 0; i < expected.size(); ++i) {
    int d = std::abs(int(expected[i]) - int(actual[i]));
    sum += d;
    worst = std::max(worst, d);
  }
  // Quality 100 with full-resolution colour: rounding error only.
  EXPECT_LT(sum / double(expected.size()), 1.0);
  EXPECT_LE(worst, 12);
}

INSTANTIATE_TEST_SUITE_P(Pictures, Bitmap2JpegSizes,
                         ::testing::Values(Size{176, 144}, Size{352, 288}, Size{640, 480},
                                           Size{33, 17}, Size{1, 1}),
                         [](const auto& info) {
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

TEST(Bitmap2Jpeg, TopDownBmpGivesTheSamePicture) {
  std::string bmp = avitest::makeBmp(33, 17, "bgr24");
  auto bytes = avitest::readAll(bmp);
  ASSERT_GE(bytes.size(), 54u);
  // Store the rows top first and mark the height negative.
  uint32_t offset = platform::GetLe32(&bytes[10]);
  size_t stride = (33 * 3 + 3) & ~size_t(3);
  std::vector<unsigned char> flipped = bytes;
  for (int y = 0; y < 17; ++y)
    std::copy_n(&bytes[offset + y * stride], stride, &flipped[offset + (16 - y) * stride]);
  int32_t negative = -17;
  std::memcpy(&flipped[22], &negative, 4);
  std::string topDown = avitest::scratchDir() + "/topdown.bmp";
  ASSERT_TRUE(avitest::writeAll(topDown, flipped));

  auto a = plenjo::BmpImage::readFile(QString::fromStdString(bmp));
  auto b = plenjo::BmpImage::readFile(QString::fromStdString(topDown));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->bgr(), b->bgr());
  EXPECT_EQ(rgbByFfmpeg(topDown), rgbByFfmpeg(bmp));  // ffmpeg agrees on the orientation
}

TEST(Bitmap2Jpeg, LowerQualityMakesASmallerFile) {
  std::string bmp = avitest::makeBmp(352, 288, "bgr24");
  std::string high = avitest::scratchDir() + "/q100.jpg", low = avitest::scratchDir() + "/q20.jpg";
  ASSERT_NE(Bitmap2Jpeg(bmp.c_str(), high.c_str(), 100), 0);
  ASSERT_NE(Bitmap2Jpeg(bmp.c_str(), low.c_str(), 20), 0);
  EXPECT_LT(fs::file_size(low), fs::file_size(high) / 2);
}

// Inputs that are not readable 24-bit BMPs: the call fails, and no target file appears; a file
// already under the target name stays as it was.
TEST(Bitmap2Jpeg, RefusesWhatIsNotA24BitBmp) {
  std::string good = avitest::makeBmp(33, 17, "bgr24");
  auto goodBytes = avitest::readAll(good);
  auto variant = [&](const std::string& name, auto change) {
    auto b = goodBytes;
    change(b);
    std::string p = avitest::scratchDir() + "/bad_" + name + ".bmp";
    avitest::writeAll(p, b);
    return p;
  };
  std::vector<std::string> bad = {
      avitest::makeBmp(33, 17, "pal8"),
      avitest::makeBmp(33, 17, "bgra"),
      avitest::scratchDir() + "/missing.bmp",
      variant("cut", [](auto& b) { b.resize(b.size() - 10); }),
      variant("header_only", [](auto& b) { b.resize(54); }),
      variant("not_bm", [](auto& b) { b[0] = 'X'; }),
      variant("huge_width",
              [](auto& b) {
                b[18] = 0xFF;
                b[19] = 0xFF;
                b[20] = 0xFF;
                b[21] = 0x7F;
              }),
      variant("zero_height", [](auto& b) { std::fill(&b[22], &b[26], 0); }),
      variant("offset_past_end", [](auto& b) { b[13] = 0x7F; }),
      variant("compressed", [](auto& b) { b[30] = 1; }),
      variant("info_size_huge", [](auto& b) { b[17] = 0x7F; }),
  };
  // A folder of this test's own, so that no other test's files are seen in it.
  std::string folder = avitest::scratchDir() + "/plenjo_refusals";
  fs::create_directories(folder);
  std::string target = folder + "/refused.jpg";
  for (const auto& path : bad) {
    SCOPED_TRACE(path);
    std::remove(target.c_str());
    EXPECT_EQ(Bitmap2Jpeg(path.c_str(), target.c_str(), 100), 0);
    EXPECT_FALSE(fs::exists(target));
  }
  ASSERT_TRUE(avitest::writeAll(target, {'k', 'e', 'e', 'p'}));
  EXPECT_EQ(Bitmap2Jpeg(bad.front().c_str(), target.c_str(), 100), 0);
  EXPECT_EQ(avitest::readAll(target), (std::vector<unsigned char>{'k', 'e', 'e', 'p'}));
  // Unwritable target folder; null names.
  std::string noFolder = folder + "/no/such/folder/x.jpg";
  EXPECT_EQ(Bitmap2Jpeg(good.c_str(), noFolder.c_str(), 100), 0);
  EXPECT_EQ(Bitmap2Jpeg(nullptr, target.c_str(), 100), 0);
  EXPECT_EQ(Bitmap2Jpeg(good.c_str(), nullptr, 100), 0);
  // Nothing but the kept target is left in the folder by the failed writes.
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder))
    left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"refused.jpg"});
}

}  // namespace
