// The picture converter writes exactly the bottom-up picture it is given and nothing after it,
// for every width the H.263+ custom sizes allow up to 256 pixels, and its pixels are the ones the
// ffmpeg command line gives for the same YUV picture.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

#include "support/H263TestTools.h"
#include "support/ToolRun.h"
#include "ov263d/BgrPictureConverter.h"

namespace {

using h263test::Bytes;

constexpr std::size_t kGuardBytes = 256;
constexpr std::uint8_t kGuard = 0xA5;

// A 4:2:0 picture whose samples all differ from their neighbours, the padding after each row
// included (a decoder's frames carry real pixels there too).
AVFrame* patternFrame(int width, int height) {
  AVFrame* frame = av_frame_alloc();
  if (frame == nullptr) return nullptr;
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = width;
  frame->height = height;
  if (av_frame_get_buffer(frame, 0) < 0) {
    av_frame_free(&frame);
    return nullptr;
  }
  for (int plane = 0; plane < 3; ++plane) {
    const int rows = plane == 0 ? height : (height + 1) / 2;
    for (int y = 0; y < rows; ++y) {
      for (int x = 0; x < frame->linesize[plane]; ++x) {
        frame->data[plane][static_cast<std::ptrdiff_t>(y) * frame->linesize[plane] + x] =
            static_cast<std::uint8_t>(16 + (x * 37 + y * 71 + plane * 50) % 220);
      }
    }
  }
  return frame;
}

// The frame's visible samples, planes one after the other, as raw yuv420p.
Bytes rawYuv(const AVFrame& frame) {
  Bytes raw;
  for (int plane = 0; plane < 3; ++plane) {
    const int rows = plane == 0 ? frame.height : (frame.height + 1) / 2;
    const int columns = plane == 0 ? frame.width : (frame.width + 1) / 2;
    for (int y = 0; y < rows; ++y) {
      const std::uint8_t* row =
          frame.data[plane] + static_cast<std::ptrdiff_t>(y) * frame.linesize[plane];
      raw.insert(raw.end(), row, row + columns);
    }
  }
  return raw;
}

bool ffmpegToBgr(const std::string& folder, const AVFrame& frame, Bytes& bgr) {
  const std::string size = std::to_string(frame.width) + "x" + std::to_string(frame.height);
  const std::string in = folder + "/" + size + ".yuv";
  const std::string out = folder + "/" + size + ".bgr";
  if (!h263test::writeFile(in, rawYuv(frame))) return false;
  if (corvana::test::runTool({"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f",
                              "rawvideo", "-pix_fmt", "yuv420p", "-s", size, "-i", in, "-f",
                              "rawvideo", "-pix_fmt", "bgr24", out})
          .exitCode != 0)
    return false;
  return h263test::readFile(out, bgr);
}

TEST(BgrPictureConverter, EveryWidthWritesItsPictureAndNothingAfterIt) {
  const std::string folder = h263test::scratchFolder("bgr-converter");
  const int heights[] = {4, 8, 16, 144};
  // One converter for all sizes, as a decoder meeting pictures of changing size uses it.
  ov263d::BgrPictureConverter converter;
  int k = 0;
  for (int width = 4; width <= 256; width += 4, ++k) {
    const int height = heights[k % 4];
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    AVFrame* frame = patternFrame(width, height);
    ASSERT_NE(frame, nullptr);
    Bytes reference;
    ASSERT_TRUE(ffmpegToBgr(folder, *frame, reference));
    ASSERT_EQ(reference.size(), static_cast<std::size_t>(width) * height * 3);

    const int rowBytes = ov263d::BgrPictureConverter::rowBytes(width);
    ASSERT_EQ(rowBytes % 4, 0);
    ASSERT_GE(rowBytes, width * 3);
    ASSERT_LT(rowBytes, width * 3 + 4);
    const std::size_t size = static_cast<std::size_t>(rowBytes) * height;
    Bytes buffer(size + kGuardBytes, kGuard);
    const bool converted = converter.convert(*frame, buffer.data());
    av_frame_free(&frame);
    ASSERT_TRUE(converted);

    std::size_t lastTouched = 0;
    for (std::size_t i = 0; i < kGuardBytes; ++i)
      if (buffer[size + i] != kGuard) lastTouched = i + 1;
    EXPECT_EQ(lastTouched, 0u) << "bytes written after the picture";
    for (int row = 0; row < height; ++row) {
      const std::uint8_t* ours =
          buffer.data() + static_cast<std::size_t>(rowBytes) * (height - 1 - row);
      const std::uint8_t* theirs = reference.data() + static_cast<std::size_t>(width) * 3 * row;
      ASSERT_EQ(std::memcmp(ours, theirs, static_cast<std::size_t>(width) * 3), 0)
          << "picture row " << row << " differs from ffmpeg's";
      for (int pad = width * 3; pad < rowBytes; ++pad)
        ASSERT_EQ(ours[pad], 0) << "row pad of picture row " << row;
    }
  }
}

TEST(BgrPictureConverter, RefusesWhatItCannotConvert) {
  ov263d::BgrPictureConverter converter;
  AVFrame* frame = patternFrame(16, 16);
  ASSERT_NE(frame, nullptr);
  Bytes buffer(static_cast<std::size_t>(ov263d::BgrPictureConverter::rowBytes(16)) * 16, kGuard);
  EXPECT_FALSE(converter.convert(*frame, nullptr));
  frame->format = AV_PIX_FMT_NONE;
  EXPECT_FALSE(converter.convert(*frame, buffer.data()));
  frame->format = AV_PIX_FMT_YUV420P;
  EXPECT_TRUE(converter.convert(*frame, buffer.data())) << "a good picture after a refused one";
  frame->width = 0;
  EXPECT_FALSE(converter.convert(*frame, buffer.data()));
  av_frame_free(&frame);
}

}  // namespace
