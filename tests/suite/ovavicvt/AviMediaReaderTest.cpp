// The AVI reader's scaled pictures for every width from 4 to 256: each plane it hands on starts
// and steps at the largest alignment FFmpeg's SIMD code may need on this processor, and its luma
// is ffmpeg's own scaling of the same picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/cpu.h>
}

#include "support/AviFixtures.h"
#include "support/ToolRun.h"
#include "ovavicvt/AviMediaReader.h"

namespace {

// True only when both the plane's start address and its stride are whole multiples of alignment;
// an aligned stride with an unaligned pointer, or the reverse, fails.
bool aligned(const void* pointer, int stride, std::uintptr_t alignment) {
  return reinterpret_cast<std::uintptr_t>(pointer) % alignment == 0 &&
         static_cast<std::uintptr_t>(stride) % alignment == 0;
}

TEST(AviMediaReader, EveryWidthGivesAlignedPlanesOfFfmpegsScaling) {
  const std::string folder = avitest::scratchDir();
  const std::string avi = folder + "/reader-source.avi";
  // The source is a single 96x72 yuv420p picture stored raw in AVI, so each run below has exactly
  // one picture to scale.
  ASSERT_TRUE(corvana::test::runTool({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f",
                                      "lavfi", "-i", "testsrc2=size=96x72:rate=5", "-frames:v", "1",
                                      "-c:v", "rawvideo", "-pix_fmt", "yuv420p", avi})
                  .ok());
  // The alignment is the largest one FFmpeg's SIMD code may need on the processor running the
  // test, asked at run time.
  const std::uintptr_t alignment = av_cpu_max_align();
  const int heights[] = {4, 8, 16, 144};
  int k = 0;
  // Widths 4, 8, …, 256 give 64 runs, with k counting them.
  for (int width = 4; width <= 256; width += 4, ++k) {
    // Heights cycle with k: width 12 is k = 2 and gets 16, width 16 is k = 3 and gets 144, which
    // scales up from 72.
    const int height = heights[k % 4];
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    SCOPED_TRACE(size);
    ovavicvt::AviMediaReader reader;
    ASSERT_TRUE(reader.open(QString::fromStdString(avi), false).ok());
    std::vector<uint8_t> luma;
    int pictures = 0;
    const auto status =
        reader.readAll(width, height, [&](const ovavicvt::AviMediaReader::Picture& p) {
          ++pictures;
          EXPECT_TRUE(aligned(p.y, p.yStride, alignment)) << "luma stride " << p.yStride;
          EXPECT_TRUE(aligned(p.u, p.uStride, alignment)) << "blue stride " << p.uStride;
          EXPECT_TRUE(aligned(p.v, p.vStride, alignment)) << "red stride " << p.vStride;
          EXPECT_GE(p.yStride, width);
          // The chroma planes are half as wide: width 4 needs a stride of at least 2.
          EXPECT_GE(p.uStride, width / 2);
          // Only width bytes of each row are kept, dropping the stride's padding so the luma is
          // packed like ffmpeg's raw output.
          for (int row = 0; row < height; ++row)
            luma.insert(luma.end(), p.y + static_cast<std::ptrdiff_t>(row) * p.yStride,
                        p.y + static_cast<std::ptrdiff_t>(row) * p.yStride + width);
          return platform::Status::success();
        });
    ASSERT_TRUE(status.ok()) << status.error().toStdString();
    ASSERT_EQ(pictures, 1);

    const std::string reference = folder + "/reader-" + size + ".y";
    ASSERT_TRUE(
        corvana::test::runTool(
            {"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", avi, "-vf",
             "scale=" + std::to_string(width) + ":" + std::to_string(height) + ":flags=bicubic",
             "-f", "rawvideo", "-pix_fmt", "yuv420p", reference})
            .ok());
    const std::vector<unsigned char> theirs = avitest::readAll(reference);
    // A yuv420p frame is luma plus two quarter-size chroma planes, 1.5 times the luma: 4x4 gives
    // 16 luma bytes and 24 in all.
    ASSERT_EQ(theirs.size(), luma.size() * 3 / 2);
    // The bytes are promoted to int before subtracting, so a negative difference keeps its sign
    // for std::abs.
    int worst = 0;
    for (std::size_t i = 0; i < luma.size(); ++i)  // their luma plane comes first
      worst = std::max(worst, std::abs(luma[i] - theirs[i]));
    EXPECT_EQ(worst, 0) << "largest luma difference from ffmpeg's scaling";
  }
}

}  // namespace
