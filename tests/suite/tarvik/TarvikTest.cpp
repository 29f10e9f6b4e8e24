// The AVI inspection operations against AVI files written by ffmpeg, and against files that are
// not readable AVIs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/AviFixtures.h"
#include "platform/LittleEndian.h"
#include "tarvik/AviHeaderReader.h"
#include "tarvik/Tarvik.h"

using avitest::AviRecipe;

namespace {

// Two 32-bit integers that CheckAviFormat fills with the picture size. The tests preset them to
// -1, 7 or 5 so that a zero the call writes can be told from one left untouched.
struct SizeRecord {
  int32_t width;
  int32_t height;
};

// Each AviRecipe parameter becomes one AVI file made by ffmpeg, and the file is checked against
// what ffprobe reports.
class TarvikOnFfmpegAvi : public ::testing::TestWithParam<AviRecipe> {};

TEST_P(TarvikOnFfmpegAvi, ReportsSizeAndSoundAsFfprobeSees) {
  const AviRecipe& recipe = GetParam();
  std::string path = avitest::makeAvi(recipe);
  ASSERT_FALSE(path.empty()) << "ffmpeg could not make " << recipe.name();

  SizeRecord size{-1, -1};
  // A nonzero result means the file has a picture. The size it writes must match both the recipe
  // and ffprobe's width and height.
  EXPECT_NE(CheckAviFormat(path.c_str(), &size), 0);
  EXPECT_EQ(size.width, recipe.width);
  EXPECT_EQ(size.height, recipe.height);
  EXPECT_EQ(std::to_string(size.width), avitest::probe(path, "v", "width"));
  EXPECT_EQ(std::to_string(size.height), avitest::probe(path, "v", "height"));

  // Only the low byte of CheckAviAdo's result is looked at. It is nonzero exactly when the recipe
  // asks for sound (sampleRate not 0) and when ffprobe finds an audio codec.
  int32_t ado = CheckAviAdo(path.c_str());
  EXPECT_EQ((ado & 0xFF) != 0, recipe.sampleRate != 0);
  EXPECT_EQ((ado & 0xFF) != 0, !avitest::probe(path, "a", "codec_name").empty());

  auto info = tarvik::AviHeaderReader::readFile(QString::fromStdString(path));
  ASSERT_TRUE(info);
  const auto* video = info->firstOf(tarvik::AviStreamInfo::Kind::Video);
  ASSERT_NE(video, nullptr);
  // The stream header's length must equal the number of video packets ffprobe reads.
  EXPECT_EQ(std::to_string(video->length), avitest::probe(path, "v", "nb_read_packets"));
  if (const auto* sound = info->firstOf(tarvik::AviStreamInfo::Kind::Sound)) {
    EXPECT_EQ(sound->samplesPerSec, uint32_t(recipe.sampleRate));
    EXPECT_EQ(sound->channels, recipe.channels);
    EXPECT_EQ(sound->formatTag, 1);  // PCM
  }
}

// The files are MJPEG and raw video, some with sound and some without, in several picture sizes
// and frame rates.
INSTANTIATE_TEST_SUITE_P(Sizes, TarvikOnFfmpegAvi,
                         ::testing::Values(AviRecipe{"mjpeg", 176, 144, 15, 1.0, 0, 1},
                                           AviRecipe{"mjpeg", 160, 120, 10, 1.0, 8000, 1},
                                           AviRecipe{"mjpeg", 352, 288, 15, 1.0, 22050, 2},
                                           AviRecipe{"mjpeg", 640, 480, 5, 1.0, 11025, 1},
                                           AviRecipe{"rawvideo", 320, 240, 5, 1.0, 0, 1},
                                           AviRecipe{"rawvideo", 176, 144, 10, 1.0, 44100, 1},
                                           AviRecipe{"mjpeg", 200, 150, 12, 1.0, 16000, 1}),
                         [](const auto& info) {
                           // gtest accepts only letters, digits and underscores in parameter
                           // names, so every other character of the recipe name becomes '_'. The
                           // cast to unsigned char keeps isalnum defined for negative char values.
                           std::string n = info.param.name();
                           for (char& c : n)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

TEST(Tarvik, SoundOnlyAviHasSoundButNoPictureSize) {
  // An empty codec with zero size gives a file with sound only. CheckAviFormat then returns 0 and
  // overwrites the preset 7s with zeros, while CheckAviAdo still reports sound.
  std::string path = avitest::makeAvi(AviRecipe{"", 0, 0, 0, 1.0, 11025, 1});
  ASSERT_FALSE(path.empty());
  SizeRecord size{7, 7};
  EXPECT_EQ(CheckAviFormat(path.c_str(), &size), 0);
  EXPECT_EQ(size.width, 0);
  EXPECT_EQ(size.height, 0);
  EXPECT_NE(CheckAviAdo(path.c_str()) & 0xFF, 0);
}

// Files that are not readable AVIs, made from a good one or from nothing.
struct BadFile {
  // Used in the trace and in the file name.
  const char* name;
  // Builds the broken bytes from a copy of the good file's bytes.
  std::vector<unsigned char> (*make)(const std::vector<unsigned char>& good);
};

void put32(std::vector<unsigned char>& b, size_t at, uint32_t v) {
  // at() throws std::out_of_range when the four bytes do not fit. A tag that find did not locate
  // (offset b.size()) therefore fails the test instead of writing past the buffer.
  static_cast<void>(b.at(at + 3));  // the test fails on the exception when it is not there
  platform::PutLe32(b.data() + at, v);
}

// Offset of the first occurrence of the four-byte tag, or b.size() when it is absent.
size_t find(const std::vector<unsigned char>& b, const char* tag) {
  auto it = std::search(b.begin(), b.end(), tag, tag + 4);
  return it == b.end() ? b.size() : size_t(it - b.begin());
}

// Each entry breaks the file in one way: no bytes at all, only the 12-byte RIFF header, a cut
// inside the headers, a WAVE form type, a renamed header list, chunk sizes too small to hold a
// header, oversized list sizes, or plain text.
const BadFile kBadFiles[] = {
    {"empty", [](const auto&) { return std::vector<unsigned char>{}; }},
    {"riff_only",
     [](const auto& g) { return std::vector<unsigned char>(g.begin(), g.begin() + 12); }},
    {"cut_in_headers",
     [](const auto& g) { return std::vector<unsigned char>(g.begin(), g.begin() + 100); }},
    {"wave_file",
     [](const auto& g) {
       auto b = g;
       std::memcpy(&b[8], "WAVE", 4);
       return b;
     }},
    {"header_list_renamed",
     [](const auto& g) {
       auto b = g;
       std::memcpy(&b[find(b, "hdrl")], "hdrx", 4);
       return b;
     }},
    {"main_header_too_short",
     [](const auto& g) {
       auto b = g;
       // The chunk size follows its tag by 4 bytes. Here the main header claims only 8 bytes, far
       // fewer than the 56 the hand-made header below uses.
       put32(b, find(b, "avih") + 4, 8);
       return b;
     }},
    {"stream_header_too_short",
     [](const auto& g) {
       auto b = g;
       put32(b, find(b, "strh") + 4, 20);
       return b;
     }},
    {"header_list_past_the_end_cut_in_stream_header",
     [](const auto& g) {
       auto b = g;
       // A list's size sits 4 bytes before its type, so this makes hdrl claim almost 4 GiB. The
       // bytes are then cut 30 bytes after the strh tag, so capping the list at the file end
       // (allowed by the test at 652) still leaves a stream header that is cut short.
       put32(b, find(b, "hdrl") - 4, 0xFFFFFFF0u);
       return std::vector<unsigned char>(b.begin(), b.begin() + find(b, "strh") + 30);
     }},
    {"text", [](const auto&) { return std::vector<unsigned char>(300, 'x'); }},
};

TEST(Tarvik, RefusesFilesThatAreNotReadableAvis) {
  std::string good = avitest::makeAvi(AviRecipe{"mjpeg", 176, 144, 15, 1.0, 8000, 1});
  ASSERT_FALSE(good.empty());
  auto goodBytes = avitest::readAll(good);
  // make is called a second time for readMemory, so the memory reader gets fresh bytes rather than
  // anything the file write touched.
  for (const auto& bad : kBadFiles) {
    SCOPED_TRACE(bad.name);
    std::string path = avitest::scratchDir() + "/bad_" + bad.name + ".avi";
    ASSERT_TRUE(avitest::writeAll(path, bad.make(goodBytes)));
    SizeRecord size{5, 5};
    EXPECT_EQ(CheckAviFormat(path.c_str(), &size), 0);
    EXPECT_EQ(size.width, 0);
    EXPECT_EQ(size.height, 0);
    EXPECT_EQ(CheckAviAdo(path.c_str()), 0);
    EXPECT_FALSE(tarvik::AviHeaderReader::readMemory(bad.make(goodBytes)));
  }
}

TEST(Tarvik, MissingFileAndNullArgumentsFail) {
  SizeRecord size{5, 5};
  std::string missing = avitest::scratchDir() + "/does_not_exist.avi";
  EXPECT_EQ(CheckAviFormat(missing.c_str(), &size), 0);
  EXPECT_EQ(size.width, 0);
  EXPECT_EQ(CheckAviAdo(missing.c_str()), 0);
  // Null names, a null size pointer with a good file, and a folder given as a file must all return
  // 0.
  EXPECT_EQ(CheckAviFormat(nullptr, &size), 0);
  EXPECT_EQ(CheckAviAdo(nullptr), 0);
  std::string good = avitest::makeAvi(AviRecipe{"mjpeg", 176, 144, 15, 1.0, 0, 1});
  EXPECT_EQ(CheckAviFormat(good.c_str(), nullptr), 0);
  EXPECT_EQ(CheckAviFormat(avitest::scratchDir().c_str(), &size), 0);  // a folder
}

TEST(Tarvik, HeaderListSizePastTheFileEndIsCutAtTheEnd) {
  std::string good = avitest::makeAvi(AviRecipe{"mjpeg", 176, 144, 15, 1.0, 8000, 1});
  auto bytes = avitest::readAll(good);
  // Only the header list's size is wrong here and every chunk is intact, so the reader still finds
  // the picture width and the sound stream.
  put32(bytes, find(bytes, "hdrl") - 4, 0xFFFFFFF0u);
  auto info = tarvik::AviHeaderReader::readMemory(bytes);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->pictureWidth(), 176u);
  EXPECT_TRUE(info->hasSound());
}

// A header list written by hand: the main header, then one video stream list whose last chunk
// is a stream format of `formatBytes` bytes ending exactly where the header list ends.
std::vector<unsigned char> HeaderListEndingInAStreamFormat(uint32_t formatBytes) {
  std::vector<unsigned char> b;
  auto tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
  auto u32 = [&](uint32_t v) { platform::AppendLe32(b, v); };
  // For formatBytes 40: strl = 4 + 64 + 48 = 116, hdrl = 4 + 64 + 8 + 116 = 192, and the RIFF size
  // = 4 + 8 + 192 = 204. No movi list follows.
  const uint32_t strl = 4 + (8 + 56) + (8 + formatBytes);
  const uint32_t hdrl = 4 + (8 + 56) + (8 + strl);
  tag("RIFF");
  u32(4 + 8 + hdrl);
  tag("AVI ");
  tag("LIST");
  u32(hdrl);
  tag("hdrl");
  tag("avih");
  u32(56);
  const size_t avih = b.size();
  b.resize(b.size() + 56, 0);
  put32(b, avih + 0, 200000);  // 5 pictures a second
  put32(b, avih + 16, 10);     // pictures
  // Offsets 32 and 36 of the main header are the picture width and height, the fallback size when
  // the stream gives none.
  put32(b, avih + 32, 128);
  put32(b, avih + 36, 96);
  tag("LIST");
  u32(strl);
  tag("strl");
  tag("strh");
  u32(56);
  const size_t strh = b.size();
  b.resize(b.size() + 56, 0);
  // The stream type goes at offset 0, and scale, rate and length at 20, 24 and 32. Ten pictures at
  // 5/1 per second give the 2000 ms the test expects.
  std::memcpy(&b[strh], "vids", 4);
  put32(b, strh + 20, 1);   // scale
  put32(b, strh + 24, 5);   // rate
  put32(b, strh + 32, 10);  // length
  tag("strf");
  u32(formatBytes);
  const size_t strf = b.size();
  b.resize(b.size() + formatBytes, 0);
  // The bitmap header (size 40, width 64, height 48) is written only when the format chunk can
  // hold it. With 0 or 8 bytes the reader must fall back to the main header's 128x96.
  if (formatBytes >= 40) {
    put32(b, strf + 0, 40);
    put32(b, strf + 4, 64);
    put32(b, strf + 8, 48);
  }
  return b;
}

TEST(Tarvik, StreamFormatAtTheVeryEndOfTheHeaderList) {
  struct Case {
    uint32_t formatBytes;
    uint32_t width, height;  // the stream's own size, else the main header's
  } cases[] = {{0, 128, 96}, {8, 128, 96}, {40, 64, 48}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formatBytes);
    const std::vector<unsigned char> bytes = HeaderListEndingInAStreamFormat(c.formatBytes);
    const auto info = tarvik::AviHeaderReader::readMemory(bytes);
    ASSERT_TRUE(info);
    ASSERT_EQ(info->streams.size(), 1u);
    EXPECT_EQ(info->streams[0].kind, tarvik::AviStreamInfo::Kind::Video);
    EXPECT_EQ(info->streams[0].durationMs(), 2000u);
    EXPECT_EQ(info->pictureWidth(), c.width);
    EXPECT_EQ(info->pictureHeight(), c.height);
    // The same bytes as a file, as the panel reads them.
    const std::string path =
        avitest::scratchDir() + "/strf_at_end_" + std::to_string(c.formatBytes) + ".avi";
    ASSERT_TRUE(avitest::writeAll(path, bytes));
    const auto fromFile = tarvik::AviHeaderReader::readFile(QString::fromStdString(path));
    ASSERT_TRUE(fromFile);
    EXPECT_EQ(fromFile->pictureWidth(), c.width);
  }
}

// Every prefix of a good file is either read or refused; none is read past its end (the
// sanitizers would say so).
TEST(Tarvik, EveryPrefixOfTheHeadersIsSafe) {
  std::string good = avitest::makeAvi(AviRecipe{"mjpeg", 160, 120, 10, 1.0, 8000, 1});
  auto bytes = avitest::readAll(good);
  size_t movi = find(bytes, "movi");
  ASSERT_LT(movi, bytes.size());
  // Every length from 0 up to 8 bytes past the start of the movi tag is read as its own span.
  for (size_t n = 0; n <= movi + 8; ++n) {
    auto info = tarvik::AviHeaderReader::readMemory(std::span(bytes.data(), n));
    if (info) {
      // A prefix may yield fewer streams, but never more than the two the whole file has.
      EXPECT_LE(info->streams.size(), 2u);
    }
  }
  auto whole = tarvik::AviHeaderReader::readMemory(bytes);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->streams.size(), 2u);
}

}  // namespace
