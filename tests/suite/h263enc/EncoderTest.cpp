// The encoder against the ffmpeg command line: what it writes is read by ffprobe and decoded by
// ffmpeg to pictures close to the source, baseline for the standard sizes and H.263+ for the
// others, with intra pictures where they are due and quality that buys size and fidelity.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "support/H263TestTools.h"
#include "support/ToolRun.h"
#include "h263enc/H263Encoder.h"
#include "ov263d/H263PictureHeader.h"
#include "ov263d/Ov263D.h"

namespace {

using h263enc::H263Encoder;
using h263test::Bytes;

// Top-down raw frames from ffmpeg's test source: "bgr24" or "yuv420p".
Bytes sourceFrames(int width, int height, int count, const std::string& format) {
  const std::string path = h263test::scratchFolder("h263enc") + "/source-" + std::to_string(width) +
                           "x" + std::to_string(height) + "-" + std::to_string(count) + "." +
                           format;
  Bytes frames;
  if (corvana::test::runTool(
          {"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
           "testsrc2=size=" + std::to_string(width) + "x" + std::to_string(height) + ":rate=15",
           "-frames:v", std::to_string(count), "-f", "rawvideo", "-pix_fmt", format, path})
              .exitCode != 0 ||
      !h263test::readFile(path, frames))
    return {};
  return frames;
}

// One top-down bgr24 frame as a bottom-up picture with rows padded to 4 bytes.
Bytes bottomUp(const std::uint8_t* topDown, int width, int height) {
  // bgrRowBytes gives the padded length of one bottom-up row. Source row r lands in picture row
  // height-1-r, and the padding bytes past width*3 in each row stay zero.
  const std::size_t rowBytes = H263Encoder::bgrRowBytes(width);
  Bytes picture(rowBytes * static_cast<std::size_t>(height), 0);
  for (int row = 0; row < height; ++row)
    std::memcpy(picture.data() + rowBytes * static_cast<std::size_t>(height - 1 - row),
                topDown + static_cast<std::size_t>(width) * 3 * static_cast<std::size_t>(row),
                static_cast<std::size_t>(width) * 3);
  return picture;
}

// Takes the mean squared error over n bytes and returns 10·log10(255²·n/sum). Identical inputs
// would divide by zero, so they return 99 instead. Example: if every byte differs by 1, sum equals
// n and the result is 10·log10(65025), about 48.1 dB.
double psnr(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
  double sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double d = double(a[i]) - double(b[i]);
    sum += d * d;
  }
  if (sum == 0) return 99.0;
  return 10.0 * std::log10(255.0 * 255.0 * double(n) / sum);
}

// Keeps each call's picture on its own, their concatenation as one stream, and the file the stream
// was written to so ffprobe and ffmpeg can read it.
struct Encoded {
  std::vector<H263Encoder::EncodedPicture> pictures;
  Bytes stream;
  std::string path;
};

// Encodes `count` test-source pictures given as bottom-up BGR.
Encoded encodeBgr(const H263Encoder::Settings& settings, int count, const Bytes& source,
                  const std::string& name, std::uint32_t stepMs = 66) {
  // Picture i gets timestamp i*stepMs, and the default of 66 ms matches 15 pictures a second.
  // Failures are EXPECTs, so the remaining pictures are still encoded and written. source must
  // hold count top-down frames of width*height*3 bytes.
  Encoded result;
  H263Encoder encoder;
  EXPECT_TRUE(encoder.open(settings).ok()) << name;
  const std::size_t frameBytes = static_cast<std::size_t>(settings.width) * settings.height * 3;
  for (int i = 0; i < count; ++i) {
    const Bytes picture = bottomUp(source.data() + frameBytes * static_cast<std::size_t>(i),
                                   settings.width, settings.height);
    H263Encoder::EncodedPicture out;
    const platform::Status status = encoder.encodeBgr(picture.data(), picture.size(),
                                                      static_cast<std::uint32_t>(i) * stepMs, out);
    EXPECT_TRUE(status.ok()) << name << " picture " << i << ": " << status.error().toStdString();
    result.stream.insert(result.stream.end(), out.data.begin(), out.data.end());
    result.pictures.push_back(std::move(out));
  }
  result.path = h263test::scratchFolder("h263enc") + "/" + name + ".h263";
  EXPECT_TRUE(h263test::writeFile(result.path, result.stream));
  return result;
}

// codedHeight is the height the stream carries. For w352h234 it is 236, the next multiple of 4,
// and for every other case it equals height. baseline is true only for the four standard sizes.
struct SizeCase {
  const char* name;
  int width;
  int height;
  bool baseline;
  int codedHeight;
};

// Lets gtest print a case by its name in failure messages.
std::ostream& operator<<(std::ostream& os, const SizeCase& c) { return os << c.name; }

const SizeCase kSizes[] = {
    {"sqcif", 128, 96, true, 96},       {"qcif", 176, 144, true, 144},
    {"cif", 352, 288, true, 288},       {"cif4", 704, 576, true, 576},
    {"qqvga", 160, 120, false, 120},    {"qvga", 320, 240, false, 240},
    {"w352h234", 352, 234, false, 236}, {"vga", 640, 480, false, 480},
};

class H263EncoderSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(H263EncoderSizes, FfmpegReadsWhatIsWritten) {
  const SizeCase& c = GetParam();
  // The 640- and 704-wide cases encode 4 pictures, and the rest encode 6.
  const int count = c.width >= 640 ? 4 : 6;
  const Bytes source = sourceFrames(c.width, c.height, count, "bgr24");
  ASSERT_FALSE(source.empty());
  EXPECT_EQ(H263Encoder::isBaselineSize(c.width, c.height), c.baseline);
  EXPECT_EQ(H263Encoder::codedHeight(c.height), c.codedHeight);
  H263Encoder::Settings settings;
  settings.width = c.width;
  settings.height = c.height;
  settings.frameRate = 15;
  settings.quality = 80;
  const Encoded e = encodeBgr(settings, count, source, c.name);
  ASSERT_EQ(e.pictures.size(), static_cast<std::size_t>(count));

  // Each call gives one whole picture whose header says what we meant.
  for (std::size_t i = 0; i < e.pictures.size(); ++i) {
    const auto& p = e.pictures[i];
    ASSERT_GE(p.data.size(), 4u);
    // Each picture is parsed on its own. A startCodeOffset of 0 means the data begins with the
    // start code, with nothing in front of it.
    const auto header = ov263d::H263PictureHeader::parse(p.data.data(), p.data.size());
    ASSERT_TRUE(header.has_value()) << "picture " << i;
    EXPECT_EQ(header->startCodeOffset, 0u);
    EXPECT_EQ(header->extended, !c.baseline) << "picture " << i;
    // A parsed width of 0 skips the size check. Otherwise the header must carry the source width
    // and the coded height, not the source height.
    if (header->width != 0) {
      EXPECT_EQ(header->width, c.width);
      EXPECT_EQ(header->height, c.codedHeight);
    }
    EXPECT_EQ(p.intra, header->type == ov263d::H263PictureHeader::Type::Intra) << "picture " << i;
  }
  EXPECT_TRUE(e.pictures[0].intra);
  // Splitting the concatenated stream must find the same pictures that the calls returned one by
  // one.
  EXPECT_EQ(h263test::splitPictures(e.stream).size(), e.pictures.size());

  // ffprobe agrees on the types; ffmpeg decodes pictures close to the source.
  const std::vector<char> types = h263test::probePictureTypes(e.path);
  ASSERT_EQ(types.size(), e.pictures.size());
  for (std::size_t i = 0; i < types.size(); ++i)
    EXPECT_EQ(types[i] == 'I', e.pictures[i].intra) << i;
  Bytes decoded;
  ASSERT_TRUE(h263test::ffmpegDecode(e.path, "bgr24", decoded));
  // ffmpeg's output is top-down, and each frame is codedHeight rows tall. skip steps over the
  // added top rows. Example: w352h234 has 2 extra rows, 2*352*3 = 2112 bytes, so source row 0 is
  // compared with decoded row 2.
  const std::size_t codedBytes = static_cast<std::size_t>(c.width) * c.codedHeight * 3;
  const std::size_t frameBytes = static_cast<std::size_t>(c.width) * c.height * 3;
  ASSERT_EQ(decoded.size(), codedBytes * e.pictures.size());
  const std::size_t skip = static_cast<std::size_t>(c.codedHeight - c.height) * c.width * 3;
  for (std::size_t i = 0; i < e.pictures.size(); ++i) {
    const double quality =
        psnr(decoded.data() + i * codedBytes + skip, source.data() + i * frameBytes, frameBytes);
    EXPECT_GT(quality, 25.0) << "picture " << i;
    if (skip != 0) {
      // The added rows are above the picture: reading from the top of the coded picture instead
      // would be clearly worse.
      const double shifted =
          psnr(decoded.data() + i * codedBytes, source.data() + i * frameBytes, frameBytes);
      // The aligned comparison must beat the unshifted one by more than 3 dB.
      EXPECT_GT(quality, shifted + 3.0) << "picture " << i;
    }
  }

  // Our decoder gives the same pixels as ffmpeg, and the first `height` bottom-up rows are the
  // picture itself.
  H263Handle handle = H263DecompressBegin(0);
  ASSERT_NE(handle, nullptr);
  for (std::size_t i = 0; i < e.pictures.size(); ++i) {
    H263DecodeRecord record;
    record.input = e.pictures[i].data.data();
    record.inputLength = static_cast<std::uint32_t>(e.pictures[i].data.size());
    // One decoded picture per call is expected, and the call returns 1.
    ASSERT_EQ(H263Decompress(handle, &record), 1);
    // Our decoder's output is compared with ffmpeg's whole coded frame turned bottom-up. Because
    // the added rows are at the top, bottom-up they come last, so the first sourceUp.size() bytes
    // of the output are the picture itself.
    const Bytes ours = bottomUp(decoded.data() + i * codedBytes, c.width, c.codedHeight);
    EXPECT_EQ(std::memcmp(record.output, ours.data(), ours.size()), 0) << "picture " << i;
    const Bytes sourceUp = bottomUp(source.data() + i * frameBytes, c.width, c.height);
    EXPECT_GT(psnr(record.output, sourceUp.data(), sourceUp.size()), 25.0) << "picture " << i;
  }
  H263DecompressEnd(handle);
}

// Names each instance after its case, for example …/qcif.
INSTANTIATE_TEST_SUITE_P(Sizes, H263EncoderSizes, ::testing::ValuesIn(kSizes),
                         [](const auto& info) { return std::string(info.param.name); });

// One encoder object tries every refused case. Each open must fail with a non-empty message and
// leave the encoder closed, and the encodeBgr at the end then fails because it was never opened.
TEST(H263EncoderSettings, RefusesSizesAndRatesItCannotCode) {
  struct Case {
    const char* what;
    int width, height, frameRate;
  };
  const Case refused[] = {
      {"width not a multiple of 4", 174, 144, 15},
      {"odd height", 176, 143, 15},
      {"too narrow", 12, 144, 15},
      {"too wide", 2052, 144, 15},
      {"too tall", 176, 1154, 15},
      {"no frame rate", 176, 144, 0},
      {"frame rate too high", 176, 144, 61},
      {"zero size", 0, 0, 15},
  };
  H263Encoder encoder;
  for (const Case& c : refused) {
    H263Encoder::Settings s;
    s.width = c.width;
    s.height = c.height;
    s.frameRate = c.frameRate;
    const platform::Status status = encoder.open(s);
    EXPECT_FALSE(status.ok()) << c.what;
    EXPECT_FALSE(status.error().isEmpty()) << c.what;
    EXPECT_FALSE(encoder.isOpen()) << c.what;
  }
  H263Encoder::EncodedPicture out;
  const Bytes picture(176 * 144 * 3, 0);
  EXPECT_FALSE(encoder.encodeBgr(picture.data(), picture.size(), 0, out).ok()) << "not open";

  H263Encoder::Settings s;
  // Default settings are used here, with a 176x144x3 picture that they are expected to take.
  s.quality = 0;  // the controller's slider reaches 0
  ASSERT_TRUE(encoder.open(s).ok());
  // A quality of 0 is raised to 1 when the encoder opens.
  EXPECT_EQ(encoder.settings().quality, 1);
  // Each bad call is refused: one byte short, a null picture, null planes, or a luma stride of 100
  // below the width of 176. None of them closes the encoder, and the first good picture afterwards
  // is still intra.
  EXPECT_FALSE(encoder.encodeBgr(picture.data(), picture.size() - 1, 0, out).ok())
      << "short picture";
  EXPECT_FALSE(encoder.encodeBgr(nullptr, picture.size(), 0, out).ok()) << "no picture";
  EXPECT_FALSE(encoder.encodeYuv420(nullptr, 176, nullptr, 88, nullptr, 88, 0, out).ok());
  EXPECT_FALSE(
      encoder.encodeYuv420(picture.data(), 100, picture.data(), 88, picture.data(), 88, 0, out)
          .ok())
      << "luma stride below the width";
  EXPECT_TRUE(encoder.encodeBgr(picture.data(), picture.size(), 0, out).ok()) << "still usable";
  EXPECT_TRUE(out.intra);
}

TEST(H263EncoderQuality, QuantiserFallsAsQualityRises) {
  // The ends map to 31 and 2, values outside 1..100 clamp to those ends, and the quantiser never
  // rises as quality goes up.
  EXPECT_EQ(H263Encoder::quantiserForQuality(1), 31);
  EXPECT_EQ(H263Encoder::quantiserForQuality(100), 2);
  EXPECT_EQ(H263Encoder::quantiserForQuality(-5), 31);
  EXPECT_EQ(H263Encoder::quantiserForQuality(250), 2);
  for (int q = 1; q < 100; ++q) {
    EXPECT_GE(H263Encoder::quantiserForQuality(q), H263Encoder::quantiserForQuality(q + 1)) << q;
    EXPECT_GE(H263Encoder::quantiserForQuality(q), 2);
    EXPECT_LE(H263Encoder::quantiserForQuality(q), 31);
  }
}

// Four qualities in rising order, each with 4 default-size pictures. Both the whole stream size
// and the PSNR over all decoded pictures must grow strictly at every step.
TEST(H263EncoderQuality, HigherQualityBuysSizeAndFidelity) {
  const int count = 4;
  const Bytes source = sourceFrames(176, 144, count, "bgr24");
  ASSERT_FALSE(source.empty());
  std::size_t previousSize = 0;
  double previousPsnr = 0;
  for (int quality : {1, 35, 70, 100}) {
    H263Encoder::Settings s;
    s.quality = quality;
    const Encoded e = encodeBgr(s, count, source, "quality" + std::to_string(quality));
    Bytes decoded;
    ASSERT_TRUE(h263test::ffmpegDecode(e.path, "bgr24", decoded));
    ASSERT_EQ(decoded.size(), source.size());
    const double fidelity = psnr(decoded.data(), source.data(), source.size());
    EXPECT_GT(e.stream.size(), previousSize) << "quality " << quality;
    EXPECT_GT(fidelity, previousPsnr) << "quality " << quality;
    previousSize = e.stream.size();
    previousPsnr = fidelity;
  }
}

TEST(H263EncoderIntra, IntraPicturesAtLeastEveryTwoSeconds) {
  struct Case {
    const char* what;
    int frameRate;
    std::uint32_t stepMs;  // time between pictures
    int count;
    int expectedInterval;  // pictures between intra pictures
  };
  // The expected intervals fit an intra picture falling due after 2*frameRate pictures or 2000 ms
  // of timestamps, whichever comes first. At 15/s with 66 ms steps, picture 30 is at 1980 ms, so
  // the count decides. With 500 ms steps, picture 4 reaches 2000 ms first.
  const Case cases[] = {
      {"5 per second on time", 5, 200, 25, 10},
      {"15 per second on time", 15, 66, 46, 30},
      {"15 per second, pictures late", 15, 500, 13, 4},
      {"1 per second", 1, 1000, 7, 2},
  };
  // 46 frames covers the largest count, and every case reuses the leading frames.
  const Bytes source = sourceFrames(128, 96, 46, "bgr24");
  ASSERT_FALSE(source.empty());
  for (const Case& c : cases) {
    H263Encoder::Settings s;
    s.width = 128;
    s.height = 96;
    s.frameRate = c.frameRate;
    EXPECT_EQ(H263Encoder::intraInterval(c.frameRate), 2 * c.frameRate);
    const Encoded e = encodeBgr(
        s, c.count, source,
        std::string("intra") + std::to_string(c.frameRate) + "-" + std::to_string(c.stepMs),
        c.stepMs);
    const std::vector<char> types = h263test::probePictureTypes(e.path);
    ASSERT_EQ(types.size(), static_cast<std::size_t>(c.count)) << c.what;
    for (int i = 0; i < c.count; ++i) {
      const bool intraExpected = i % c.expectedInterval == 0;
      EXPECT_EQ(e.pictures[static_cast<std::size_t>(i)].intra, intraExpected)
          << c.what << " picture " << i;
      EXPECT_EQ(types[static_cast<std::size_t>(i)] == 'I', intraExpected)
          << c.what << " picture " << i;
    }
  }
}

TEST(H263EncoderIntra, RequestedIntraPicture) {
  const Bytes source = sourceFrames(128, 96, 6, "bgr24");
  ASSERT_FALSE(source.empty());
  H263Encoder encoder;
  H263Encoder::Settings s;
  s.width = 128;
  s.height = 96;
  ASSERT_TRUE(encoder.open(s).ok());
  std::vector<bool> intra;
  for (int i = 0; i < 6; ++i) {
    // The request is made before picture 3, which therefore comes out intra. The pictures after it
    // go back to inter, and only picture 0 is intra by being first.
    if (i == 3) encoder.requestIntra();
    const Bytes picture =
        bottomUp(source.data() + static_cast<std::size_t>(i) * 128 * 96 * 3, 128, 96);
    H263Encoder::EncodedPicture out;
    ASSERT_TRUE(
        encoder.encodeBgr(picture.data(), picture.size(), static_cast<std::uint32_t>(i) * 66, out)
            .ok());
    intra.push_back(out.intra);
  }
  EXPECT_EQ(intra, (std::vector<bool>{true, false, false, true, false, false}));
}

TEST(H263EncoderInput, PlanarYuvPictures) {
  const int width = 320, height = 240, count = 4;
  const Bytes source = sourceFrames(width, height, count, "yuv420p");
  ASSERT_FALSE(source.empty());
  // yuv420p frames are laid out as Y, then U, then V, each chroma plane a quarter of the luma. For
  // 320x240: luma is 76800 bytes, U starts at 76800, V at 96000, and a frame is 115200 bytes.
  // Chroma strides are width/2.
  const std::size_t lumaBytes = static_cast<std::size_t>(width) * height;
  const std::size_t frameBytes = lumaBytes * 3 / 2;
  H263Encoder encoder;
  H263Encoder::Settings s;
  s.width = width;
  s.height = height;
  s.quality = 80;
  ASSERT_TRUE(encoder.open(s).ok());
  Bytes stream;
  for (int i = 0; i < count; ++i) {
    const std::uint8_t* y = source.data() + frameBytes * static_cast<std::size_t>(i);
    H263Encoder::EncodedPicture out;
    ASSERT_TRUE(encoder
                    .encodeYuv420(y, width, y + lumaBytes, width / 2, y + lumaBytes * 5 / 4,
                                  width / 2, static_cast<std::uint32_t>(i) * 66, out)
                    .ok());
    stream.insert(stream.end(), out.data.begin(), out.data.end());
  }
  const std::string path = h263test::scratchFolder("h263enc") + "/yuv.h263";
  ASSERT_TRUE(h263test::writeFile(path, stream));
  Bytes decoded;
  ASSERT_TRUE(h263test::ffmpegDecode(path, "yuv420p", decoded));
  ASSERT_EQ(decoded.size(), source.size());
  for (int i = 0; i < count; ++i) {
    const std::size_t at = frameBytes * static_cast<std::size_t>(i);
    EXPECT_GT(psnr(decoded.data() + at, source.data() + at, lumaBytes), 30.0)
        << "luma of picture " << i;
    // U and V sit next to each other, so lumaBytes/2 bytes cover both chroma planes.
    EXPECT_GT(psnr(decoded.data() + at + lumaBytes, source.data() + at + lumaBytes, lumaBytes / 2),
              30.0)
        << "chroma of picture " << i;
  }
}

}  // namespace
