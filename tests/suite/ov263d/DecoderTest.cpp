// The decoder library against the ffmpeg command line: streams that ffmpeg made decode to the
// pixels ffmpeg decodes, and the needs-previous report matches ffprobe's picture types.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/H263TestTools.h"
#include "support/ToolRun.h"
#include "ov263d/Ov263D.h"

namespace {

using h263test::Bytes;

// One test stream: either a committed fixture, or a stream ffmpeg makes from its testsrc2 source
// at the given size, frame count and encoder arguments. The name labels the test instance and the
// file that is made.
struct StreamCase {
  const char* name;
  const char* fixture;  // committed file in tests/data/h263, or null to make it with ffmpeg
  int width;
  int height;
  int frames;                      // for made streams
  std::vector<std::string> codec;  // ffmpeg encoder arguments for made streams
};

// Lets gtest name a failing case by its stream name instead of dumping the struct's bytes.
std::ostream& operator<<(std::ostream& os, const StreamCase& c) { return os << c.name; }

// Covers baseline and plus encoding, from 128x96 up to 704x576, with options such as overlapped
// block motion, four vectors per macroblock, unrestricted vectors and structured slices. "-g" sets
// the distance between intra pictures, which gives the restart test more than one starting point.
const std::vector<StreamCase> kStreams = {
    {"qcif_baseline_fixture", "qcif-baseline.h263", 176, 144, 0, {}},
    {"qqvga_plus_fixture", "qqvga-plus.h263", 160, 120, 0, {}},
    {"sqcif_baseline", nullptr, 128, 96, 8, {"-c:v", "h263", "-g", "5"}},
    {"cif_baseline_obmc", nullptr, 352, 288, 6, {"-c:v", "h263", "-g", "4", "-obmc", "1"}},
    {"cif4_baseline", nullptr, 704, 576, 4, {"-c:v", "h263", "-g", "3", "-q:v", "12"}},
    {"qcif_baseline_mv4", nullptr, 176, 144, 8, {"-c:v", "h263", "-g", "4", "-flags", "+mv4"}},
    {"qvga_plus", nullptr, 320, 240, 8, {"-c:v", "h263p", "-g", "5"}},
    {"vga_plus", nullptr, 640, 480, 5, {"-c:v", "h263p", "-g", "3"}},
    {"qcif_plus_options",
     nullptr,
     176,
     144,
     8,
     {"-c:v", "h263p", "-g", "4", "-umv", "1", "-aiv", "1", "-obmc", "1", "-flags", "+aic+loop"}},
    {"qcif_plus_slices",
     nullptr,
     176,
     144,
     6,
     {"-c:v", "h263p", "-g", "3", "-structured_slices", "1", "-slices", "4"}},
};

std::string streamPath(const StreamCase& c) {
  if (c.fixture != nullptr) return std::string(CORVANA_TEST_DATA) + "/h263/" + c.fixture;
  // Made streams go into the scratch folder under the case name and are made again on every SetUp.
  const std::string path = h263test::scratchFolder("ov263d") + "/" + c.name + ".h263";
  std::vector<std::string> args = {
      "ffmpeg",
      "-hide_banner",
      "-loglevel",
      "error",
      "-y",
      "-f",
      "lavfi",
      "-i",
      "testsrc2=size=" + std::to_string(c.width) + "x" + std::to_string(c.height) + ":rate=15",
      "-frames:v",
      std::to_string(c.frames)};
  args.insert(args.end(), c.codec.begin(), c.codec.end());
  args.push_back(path);
  // An empty path signals that ffmpeg failed, which SetUp reports as a failure.
  return corvana::test::runTool(args).exitCode == 0 ? path : std::string();
}

// A decoded bottom-up picture compared with ffmpeg's top-down bgr24 frame.
void expectSamePixels(const std::uint8_t* ours, int width, int height, const std::uint8_t* theirs,
                      const std::string& where) {
  // Rows are padded to a multiple of 4 bytes; for example, width 10 gives 30 bytes, and (30 + 3) &
  // ~3 = 32.
  const std::size_t rowBytes = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
  for (int row = 0; row < height; ++row) {
    // Row 0 of the picture is the last stored row, because the output is bottom-up.
    const std::uint8_t* a = ours + rowBytes * static_cast<std::size_t>(height - 1 - row);
    const std::uint8_t* b =
        theirs + static_cast<std::size_t>(width) * 3 * static_cast<std::size_t>(row);
    if (std::memcmp(a, b, static_cast<std::size_t>(width) * 3) != 0) {
      int column = 0;
      while (a[column] == b[column]) ++column;
      ADD_FAILURE() << where << ": first difference at row " << row << ", byte " << column << " ("
                    << int(a[column]) << " vs " << int(b[column]) << ")";
      // Only the first differing row is reported, so a bad picture gives one failure line.
      return;
    }
  }
}

// Per stream, SetUp splits the file into pictures, takes each picture's type from ffprobe and
// ffmpeg's bgr24 decoding as the reference, and opens a handle. Checking that the counts agree
// keeps picture i, types_[i] and reference frame i in step.
class Ov263DStreams : public ::testing::TestWithParam<StreamCase> {
 protected:
  void SetUp() override {
    path_ = streamPath(GetParam());
    ASSERT_FALSE(path_.empty()) << "ffmpeg could not make the stream";
    Bytes stream;
    ASSERT_TRUE(h263test::readFile(path_, stream));
    pictures_ = h263test::splitPictures(stream);
    types_ = h263test::probePictureTypes(path_);
    ASSERT_TRUE(h263test::ffmpegDecode(path_, "bgr24", reference_));
    frameBytes_ = static_cast<std::size_t>(GetParam().width) * GetParam().height * 3;
    ASSERT_FALSE(pictures_.empty());
    ASSERT_EQ(pictures_.size(), types_.size());
    ASSERT_EQ(reference_.size(), frameBytes_ * pictures_.size());
    // Argument 0 is the accepted value; the API test shows that 1 is refused.
    handle_ = H263DecompressBegin(0);
    ASSERT_NE(handle_, nullptr);
  }
  // Ending a null handle returns 1, so this is harmless when SetUp failed before the handle was
  // made.
  void TearDown() override { H263DecompressEnd(handle_); }

  // Decodes picture i in mode 312 from an exactly sized copy (so reading past it is caught).
  int decode(std::size_t i, H263DecodeRecord& record) {
    const Bytes copy = pictures_[i];
    // Resetting the record clears the output and needsPrevious left over from a previous call.
    record = H263DecodeRecord{};
    record.mode = H263_MODE_DECODE;
    record.input = copy.data();
    record.inputLength = static_cast<std::uint32_t>(copy.size());
    return H263Decompress(handle_, &record);
  }

  std::string path_;
  std::vector<Bytes> pictures_;
  std::vector<char> types_;
  Bytes reference_;
  std::size_t frameBytes_ = 0;
  H263Handle handle_ = nullptr;
};

TEST_P(Ov263DStreams, HeaderPassThenDecodeMatchFfprobeAndFfmpeg) {
  const StreamCase& c = GetParam();
  // The load-time pass over every picture, as the player makes it: header only.
  std::vector<std::uint32_t> passReports;
  // The header pass covers every picture before any display decoding, on the same handle the
  // display decoding then uses.
  for (std::size_t i = 0; i < pictures_.size(); ++i) {
    const Bytes copy = pictures_[i];
    H263DecodeRecord pass;
    pass.mode = H263_MODE_NEEDS_PREVIOUS;
    pass.input = copy.data();
    pass.inputLength = static_cast<std::uint32_t>(copy.size());
    ASSERT_EQ(H263Decompress(handle_, &pass), 1) << "picture " << i;
    EXPECT_EQ(pass.output, nullptr) << "the header pass delivers no picture";
    // An intra picture for ffprobe needs no previous picture (0); every other type needs one (1).
    EXPECT_EQ(pass.needsPrevious, types_[i] == 'I' ? 0u : 1u)
        << "picture " << i << " is " << types_[i] << " for ffprobe";
    passReports.push_back(pass.needsPrevious);
  }
  // Then display decoding from the start on the same handle.
  Bytes previous;
  const std::uint8_t* previousOutput = nullptr;
  for (std::size_t i = 0; i < pictures_.size(); ++i) {
    // An empty picture in between is refused and changes nothing.
    H263DecodeRecord empty;
    empty.input = pictures_[i].data();
    empty.inputLength = 0;
    EXPECT_EQ(H263Decompress(handle_, &empty), 0);
    // A refused call still names the last good picture, or null before the first decode.
    EXPECT_EQ(empty.output, previousOutput) << "the last good picture is named";

    H263DecodeRecord record;
    ASSERT_EQ(decode(i, record), 1) << "picture " << i;
    ASSERT_NE(record.output, nullptr);
    EXPECT_EQ(record.needsPrevious, passReports[i]) << "full decode and pass differ at " << i;
    int width = 0, height = 0, rowBytes = 0;
    ASSERT_EQ(H263DecompressPictureSize(handle_, &width, &height, &rowBytes), 1);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    // For example, 176 * 3 = 528 is already a multiple of 4, while width 4 gives 12 and width 12
    // gives 36.
    EXPECT_EQ(rowBytes, (c.width * 3 + 3) / 4 * 4);
    expectSamePixels(record.output, c.width, c.height, reference_.data() + i * frameBytes_,
                     "picture " + std::to_string(i));
    // The picture before stays as it was for one more decode.
    if (previousOutput != nullptr) {
      EXPECT_NE(record.output, previousOutput);
      // The previous output buffer is neither reused nor changed by the next decode, so a caller
      // can keep showing it for one more decode.
      EXPECT_EQ(std::memcmp(previousOutput, previous.data(), previous.size()), 0)
          << "picture " << i;
    }
    previousOutput = record.output;
    // The whole stored picture, row padding included, is saved for the comparison after the next
    // decode.
    previous.assign(record.output, record.output + static_cast<std::size_t>(rowBytes) * height);
  }
}

TEST_P(Ov263DStreams, ResetAndRestartAtEveryIntraPicture) {
  // A seek: reset, then decode from an intra picture on. The pictures equal ffmpeg's decoding of
  // the stream cut at that picture. (With overlapped block motion compensation ffmpeg's own
  // results after such a cut differ slightly from its decoding of the whole stream, so the cut
  // stream is the reference.)
  for (std::size_t start = 1; start < pictures_.size(); ++start) {
    // Only intra pictures after the first are used; starting at picture 0 is the first test's
    // case.
    if (types_[start] != 'I') continue;
    Bytes cut;
    for (std::size_t i = start; i < pictures_.size(); ++i)
      cut.insert(cut.end(), pictures_[i].begin(), pictures_[i].end());
    const std::string cutPath = h263test::scratchFolder("ov263d") + "/" + GetParam().name +
                                "-from-" + std::to_string(start) + ".h263";
    ASSERT_TRUE(h263test::writeFile(cutPath, cut));
    Bytes cutReference;
    ASSERT_TRUE(h263test::ffmpegDecode(cutPath, "bgr24", cutReference));
    // The reset drops the reference picture, and at most three pictures after each cut are
    // compared, which keeps the time spent bounded.
    ASSERT_EQ(H263DecompressReset(handle_), 1);
    for (std::size_t i = start; i < pictures_.size() && i < start + 3; ++i) {
      H263DecodeRecord record;
      ASSERT_EQ(decode(i, record), 1);
      // Fails cleanly instead of reading past a reference that is shorter than expected.
      ASSERT_GE(cutReference.size(), (i - start + 1) * frameBytes_);
      expectSamePixels(record.output, GetParam().width, GetParam().height,
                       cutReference.data() + (i - start) * frameBytes_,
                       "start " + std::to_string(start) + " picture " + std::to_string(i));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Streams, Ov263DStreams, ::testing::ValuesIn(kStreams),
                         [](const auto& info) { return std::string(info.param.name); });

// H.263+ custom sizes of every width from 4 to 256 pixels (the widths whose rows end off the
// scaler's block size are the ones that once overran the picture), each at a small and a usual
// height, on one handle as a player meets them: every picture equals ffmpeg's decoding.
TEST(Ov263DWidths, EveryCustomWidthDecodesToFfmpegsPixels) {
  // One handle for all sizes, so size changes between streams are exercised as well.
  const std::string folder = h263test::scratchFolder("ov263d-widths");
  const int heights[] = {4, 8, 16, 144};
  H263Handle handle = H263DecompressBegin(0);
  ASSERT_NE(handle, nullptr);
  int k = 0;
  for (int width = 4; width <= 256; width += 4, ++k) {
    // Heights cycle with k: width 4 gets 4, 8 gets 8, 12 gets 16, 16 gets 144 and 20 starts again
    // at 4.
    const int height = heights[k % 4];
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    SCOPED_TRACE(size);
    const std::string path = folder + "/" + size + ".h263";
    // Three frames with an intra distance of 3: one intra picture followed by two inter pictures.
    ASSERT_EQ(corvana::test::runTool({"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f",
                                      "lavfi", "-i", "testsrc2=size=" + size + ":rate=15",
                                      "-frames:v", "3", "-c:v", "h263p", "-g", "3", path})
                  .exitCode,
              0);
    Bytes stream, reference;
    ASSERT_TRUE(h263test::readFile(path, stream));
    ASSERT_TRUE(h263test::ffmpegDecode(path, "bgr24", reference));
    const std::vector<Bytes> pictures = h263test::splitPictures(stream);
    const std::size_t frameBytes = static_cast<std::size_t>(width) * height * 3;
    ASSERT_EQ(pictures.size(), 3u);
    ASSERT_EQ(reference.size(), frameBytes * pictures.size());
    for (std::size_t i = 0; i < pictures.size(); ++i) {
      H263DecodeRecord record;
      record.input = pictures[i].data();
      record.inputLength = static_cast<std::uint32_t>(pictures[i].size());
      ASSERT_EQ(H263Decompress(handle, &record), 1) << "picture " << i;
      int w = 0, h = 0, rowBytes = 0;
      ASSERT_EQ(H263DecompressPictureSize(handle, &w, &h, &rowBytes), 1);
      ASSERT_EQ(w, width);
      ASSERT_EQ(h, height);
      expectSamePixels(record.output, width, height, reference.data() + i * frameBytes,
                       "picture " + std::to_string(i));
    }
  }
  H263DecompressEnd(handle);
}

TEST(Ov263DApi, RefusesWhatItCannotDo) {
  // Only argument 0 is accepted when beginning.
  EXPECT_EQ(H263DecompressBegin(1), nullptr);
  EXPECT_EQ(H263Decompress(nullptr, nullptr), 0);
  H263DecodeRecord record;
  EXPECT_EQ(H263Decompress(nullptr, &record), 0);
  EXPECT_EQ(H263DecompressReset(nullptr), 0);
  // Ending a null handle still returns 1.
  EXPECT_EQ(H263DecompressEnd(nullptr), 1);
  EXPECT_EQ(H263DecompressPictureSize(nullptr, nullptr, nullptr, nullptr), 0);

  H263Handle handle = H263DecompressBegin(0);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(H263Decompress(handle, nullptr), 0);
  // The picture size is unknown until a picture has been decoded.
  EXPECT_EQ(H263DecompressPictureSize(handle, nullptr, nullptr, nullptr), 0)
      << "nothing decoded yet";

  Bytes stream;
  ASSERT_TRUE(
      h263test::readFile(std::string(CORVANA_TEST_DATA) + "/h263/qcif-baseline.h263", stream));
  const std::vector<Bytes> pictures = h263test::splitPictures(stream);
  ASSERT_FALSE(pictures.empty());

  struct Case {
    const char* what;
    std::uint32_t mode;
    const std::uint8_t* input;
    std::uint32_t length;
  };
  const Case cases[] = {
      {"unknown mode", 313, pictures[0].data(), static_cast<std::uint32_t>(pictures[0].size())},
      {"no input (decode)", H263_MODE_DECODE, nullptr, 100},
      {"no input (pass)", H263_MODE_NEEDS_PREVIOUS, nullptr, 100},
      {"empty input (decode)", H263_MODE_DECODE, pictures[0].data(), 0},
      {"empty input (pass)", H263_MODE_NEEDS_PREVIOUS, pictures[0].data(), 0},
  };
  for (const Case& c : cases) {
    H263DecodeRecord r;
    r.mode = c.mode;
    r.input = c.input;
    r.inputLength = c.length;
    EXPECT_EQ(H263Decompress(handle, &r), 0) << c.what;
    // Nothing has been decoded on this handle yet, so a refused call names no picture.
    EXPECT_EQ(r.output, nullptr) << c.what;
  }
  // Still usable.
  H263DecodeRecord r;
  r.input = pictures[0].data();
  r.inputLength = static_cast<std::uint32_t>(pictures[0].size());
  // Five refusals in a row leave the handle able to decode.
  EXPECT_EQ(H263Decompress(handle, &r), 1);
  EXPECT_NE(r.output, nullptr);
  EXPECT_EQ(H263DecompressEnd(handle), 1);
}

TEST(Ov263DApi, RecordKeepsItsWordNumbering) {
  // Words 0 and 3 - 12 are 32-bit; words 1 and 2 are pointers.
  EXPECT_EQ(offsetof(H263DecodeRecord, mode), 0u);
  // The 32-bit mode field is padded up to pointer alignment: the input pointer sits at offset 8 on
  // 64-bit builds and at 4 on 32-bit builds.
  EXPECT_EQ(offsetof(H263DecodeRecord, input), alignof(const void*) > 4 ? sizeof(void*) : 4u);
  EXPECT_EQ(offsetof(H263DecodeRecord, output), offsetof(H263DecodeRecord, input) + sizeof(void*));
  EXPECT_EQ(offsetof(H263DecodeRecord, inputLength),
            offsetof(H263DecodeRecord, output) + sizeof(void*));
  // inputLength is word 3 and needsPrevious word 11, so 8 words of 4 bytes lie between them.
  EXPECT_EQ(offsetof(H263DecodeRecord, needsPrevious),
            offsetof(H263DecodeRecord, inputLength) + 8 * 4);
  EXPECT_EQ(offsetof(H263DecodeRecord, word12), offsetof(H263DecodeRecord, needsPrevious) + 4);
  H263DecodeRecord fresh;
  // A fresh record defaults to mode 312, the decode mode, which is why records elsewhere can leave
  // the mode unset.
  EXPECT_EQ(fresh.mode, 312u);
  EXPECT_EQ(fresh.needsPrevious, 0u);
}

}  // namespace

namespace {

// Decodes one picture of each size on the same handle; the earlier output must stay readable after
// the size changes.
TEST(Ov263DApi, ChangeOfPictureSizeKeepsThePreviousPictureReadable) {
  Bytes qcif, qqvga;
  ASSERT_TRUE(
      h263test::readFile(std::string(CORVANA_TEST_DATA) + "/h263/qcif-baseline.h263", qcif));
  ASSERT_TRUE(h263test::readFile(std::string(CORVANA_TEST_DATA) + "/h263/qqvga-plus.h263", qqvga));
  const Bytes first = h263test::splitPictures(qcif).at(0);
  const Bytes second = h263test::splitPictures(qqvga).at(0);
  H263Handle handle = H263DecompressBegin(0);
  ASSERT_NE(handle, nullptr);
  H263DecodeRecord a;
  a.input = first.data();
  a.inputLength = static_cast<std::uint32_t>(first.size());
  ASSERT_EQ(H263Decompress(handle, &a), 1);
  // A QCIF row is 528 bytes, already a multiple of 4, so the stored picture is exactly 528 * 144 =
  // 76032 bytes with no padding.
  const Bytes saved(a.output, a.output + 176 * 3 * 144);
  H263DecodeRecord b;
  b.input = second.data();
  b.inputLength = static_cast<std::uint32_t>(second.size());
  ASSERT_EQ(H263Decompress(handle, &b), 1);
  int width = 0, height = 0;
  // A null row-size pointer is accepted when only the width and height are wanted.
  ASSERT_EQ(H263DecompressPictureSize(handle, &width, &height, nullptr), 1);
  EXPECT_EQ(width, 160);
  EXPECT_EQ(height, 120);
  // Under the address sanitizer this also proves the QCIF picture was not freed.
  EXPECT_EQ(std::memcmp(a.output, saved.data(), saved.size()), 0);
  H263DecompressEnd(handle);
}

}  // namespace
