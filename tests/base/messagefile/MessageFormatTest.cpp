// The marker scan, the version table, the fixed format block and the display class check.
#include "MessageTestFiles.h"

#include "messagefile/MessageFormat.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace messagefile;
using messagetest::Bytes;
using messagetest::ToBytes;

// One scan case: the text to scan and the header offset ScanForHeader should return. That offset
// is the index just past the "M" of the accepted marker, and nothing means no marker is accepted.
struct ScanCase {
  const char* name;
  std::string text;
  std::optional<uint32_t> header;
};

// Makes gtest print a failing case by its name rather than by the bytes of the struct.
void PrintTo(const ScanCase& row, std::ostream* out) { *out << row.name; }

class ScanTable : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScanTable, FindsTheHeaderAfterTheFirstAcceptedMarker) {
  EXPECT_EQ(ScanForHeader(ToBytes(GetParam().text)), GetParam().header);
}

// Between "V" and "DIM" the scan accepts nothing or a leading part of "Extrac", but not the whole
// "Extract". Traced: in "xyzVDIMabc" the "M" sits at index 6, so the header is 7.
// "VExtractDIM..VExtDIM" is 20 bytes and only its second marker is accepted, so the header is 20,
// the end of the text. Case names become test names, so each must be unique and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(
    MessageMarker, ScanTable,
    ::testing::Values(ScanCase{"Bare", "VDIM", 4u}, ScanCase{"AfterText", "xyzVDIMabc", 7u},
                      ScanCase{"PrefixE", "VEDIM", 5u}, ScanCase{"PrefixEx", "..VExDIM", 8u},
                      ScanCase{"PrefixExtrac", "VExtracDIM", 10u},
                      ScanCase{"WholeExtractIsNoMarker", "VExtractDIM", std::nullopt},
                      ScanCase{"WholeExtractThenLaterMarker", "VExtractDIM..VExtDIM", 20u},
                      ScanCase{"FirstOfTwo", "VDIM VEDIM", 4u},
                      ScanCase{"BrokenPrefix", "VExDtDIM", std::nullopt},
                      ScanCase{"LowerCase", "vdim", std::nullopt},
                      ScanCase{"NoV", "DIM", std::nullopt}, ScanCase{"Cut", "VDI", std::nullopt},
                      ScanCase{"CutAfterPrefix", "VExtr", std::nullopt},
                      // The byte that ends a prefix is not looked at again as a new "V".
                      ScanCase{"PrefixEndsAtV", "VVDIM", std::nullopt},
                      ScanCase{"PrefixEndsAtVThenMarker", "VVDIM VDIM", 10u},
                      ScanCase{"Empty", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The limit counts the byte holding "M". With the "M" at index 199999 the marker is found and the
// header is 200000, one past it. One byte later nothing is found, although the buffer goes on for
// 50 more bytes.
TEST(MessageScan, LooksOnlyAtTheFirst200000Bytes) {
  struct Row {
    size_t mIndex;  // where the "M" of "VDIM" lies
    std::optional<uint32_t> header;
  };
  for (const Row& row :
       {Row{199999, 200000u}, Row{200000, std::nullopt}, Row{200001, std::nullopt}, Row{3, 4u}}) {
    // Spaces hold no "V", so the only marker is the one written below. mIndex - 3 needs mIndex of
    // at least 3, which every row has.
    Bytes bytes(row.mIndex + 50, 0x20);
    bytes[row.mIndex - 3] = 'V';
    bytes[row.mIndex - 2] = 'D';
    bytes[row.mIndex - 1] = 'I';
    bytes[row.mIndex] = 'M';
    EXPECT_EQ(ScanForHeader(bytes), row.header) << "M at " << row.mIndex;
  }
}

// LocateHeader returns the offset it finds and also stores it. When the file has no marker or
// cannot be opened, it leaves the passed value as it was and returns that value.
// SyntheticStub(500) places its marker so the header starts at 504.
TEST(MessageScan, LocateHeaderKeepsItsValueWhenNothingIsFound) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString withMarker = dir.filePath("stub");
  const QString without = dir.filePath("plain");
  ASSERT_TRUE(messagetest::WriteBytes(withMarker, messagetest::SyntheticStub(500)));
  ASSERT_TRUE(messagetest::WriteBytes(without, Bytes(1000, 0xAA)));

  int headerOffset = 0;
  EXPECT_EQ(LocateHeader(without, headerOffset), 0);
  EXPECT_EQ(headerOffset, 0);
  EXPECT_EQ(LocateHeader(withMarker, headerOffset), 504);
  EXPECT_EQ(headerOffset, 504);
  EXPECT_EQ(LocateHeader(without, headerOffset), 504);
  EXPECT_EQ(LocateHeader(dir.filePath("missing"), headerOffset), 504);
  EXPECT_EQ(headerOffset, 504);
  // FindHeaderInFile has no value to keep and reports a missing file as nothing.
  EXPECT_EQ(FindHeaderInFile(dir.filePath("missing")), std::nullopt);
}

// The same limit, reached through a file. SyntheticStub(n) gives a header at n + 4, so 199996 puts
// the "M" at index 199999, the last byte looked at, and 199997 puts it one byte past.
TEST(MessageScan, FileScanStopsAtTheLimitToo) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  struct Row {
    size_t before;
    std::optional<uint32_t> header;
  };
  for (const Row& row : {Row{199996, 200000u}, Row{199997, std::nullopt}}) {
    const QString path = dir.filePath(QString("stub%1").arg(row.before));
    ASSERT_TRUE(messagetest::WriteBytes(path, messagetest::SyntheticStub(row.before)));
    EXPECT_EQ(FindHeaderInFile(path), row.header) << row.before;
  }
}

// Expected traits of one format version. assumedRate is the sample rate of the GSM format assumed
// when the file carries no format block.
struct VersionCase {
  uint32_t version;
  FrameLengthWidth frameLength;
  bool readsFormatBlock;
  bool timingByFormatTag;
  uint32_t assumedRate;  // 0: none assumed
};

// The rows sit on both sides of each boundary. Below 0x20000 the format is assumed: 8000 Hz only
// for version 0, 11025 Hz from 1 up. From 0x20000 the format block is read, and from 0x20100
// timing follows the format tag. From 0x20200 frame lengths are 32 bits wide and the last frame
// time is recorded.
TEST(MessageVersions, TableOfVersions) {
  const VersionCase rows[] = {
      {0, FrameLengthWidth::Bits16, false, false, 8000},
      {1, FrameLengthWidth::Bits16, false, false, 11025},
      {0x1FFFF, FrameLengthWidth::Bits16, false, false, 11025},
      {0x20000, FrameLengthWidth::Bits16, true, false, 0},
      {0x200FF, FrameLengthWidth::Bits16, true, false, 0},
      {0x20100, FrameLengthWidth::Bits16, true, true, 0},
      {0x201FF, FrameLengthWidth::Bits16, true, true, 0},
      {0x20200, FrameLengthWidth::Bits32, true, true, 0},
      {0xFFFFFFFF, FrameLengthWidth::Bits32, true, true, 0},
  };
  for (const VersionCase& row : rows) {
    const VersionTraits traits = TraitsOfVersion(row.version);
    SCOPED_TRACE(row.version);
    EXPECT_EQ(traits.frameLength, row.frameLength);
    EXPECT_EQ(traits.readsFormatBlock, row.readsFormatBlock);
    EXPECT_EQ(traits.timingByFormatTag, row.timingByFormatTag);
    EXPECT_EQ(traits.recordsLastFrameTime, row.version >= 0x20200);
    if (row.assumedRate == 0) {
      EXPECT_FALSE(traits.assumedFormat.has_value());
    } else {
      ASSERT_TRUE(traits.assumedFormat.has_value());
      EXPECT_EQ(traits.assumedFormat->samplesPerSec, row.assumedRate);
      // An assumed GSM format moves 65-byte blocks of 320 samples. At 8000 Hz that is 25 blocks a
      // second, and 25 × 65 = 1625 bytes. At 11025 Hz it is 34.45 blocks, or 2239.4 bytes, held as
      // 2239.
      EXPECT_EQ(traits.assumedFormat->avgBytesPerSec, row.assumedRate == 8000 ? 1625u : 2239u);
      EXPECT_EQ(traits.assumedFormat->blockAlign, 65);
      EXPECT_EQ(traits.assumedFormat->formatTag, kFormatTagGsm610);
    }
  }
}

// In a WAV file the fmt chunk size lies at byte 16 and its body starts at byte 20, so bytes 20 to
// 39 are the 20-byte record to compare.
TEST(MessageFormatBlock, IsTheGsmRecordSoxWritesToo) {
  // sox writes the same 20-byte format chunk for 11025 Hz GSM 6.10: compare with its file.
  const Bytes wav = messagetest::ReadBytes(messagetest::DataFile("sound.wav"));
  ASSERT_GE(wav.size(), 40u);
  ASSERT_EQ(messagetest::Get32(wav, 16), 20u);
  EXPECT_EQ(Bytes(kGsmFormatBlock.begin(), kGsmFormatBlock.end()),
            Bytes(wav.begin() + 20, wav.begin() + 40));

  // Decoding the block must give back kGsmFormat field for field, with 320 samples per 65-byte
  // block.
  const auto decoded = DecodeAudioFormat(kGsmFormatBlock);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(*decoded, kGsmFormat);
  EXPECT_EQ(kGsmFormat.samplesPerBlock, 320);
  // One byte short of the record, decoding gives nothing instead of reading past the span.
  EXPECT_FALSE(DecodeAudioFormat(std::span(kGsmFormatBlock).first(19)).has_value());
}

// A picture size checked against the size of a display class, with the code CheckPictureClass
// should return.
struct ClassCase {
  int classWidth, classHeight;
  uint16_t width, height;
  int code;
};

// SoundBufferTimingOf gives the size S of one sound buffer and its duration D in milliseconds. For
// GSM 11025, S is two 65-byte blocks, 130 bytes, and D = 130 / 2239 × 1000 = 58.06 ms. PCM 8000
// 8-bit gives 320 bytes at 8000 bytes a second, which is 40 ms. The 16-bit stereo row gives 2560 /
// 88200 × 1000 = 29.02 ms.
TEST(MessageSoundBuffers, SizeAndDurationByVersionAndTag) {
  struct Row {
    const char* name;
    AudioFormat format;
    uint32_t version;
    std::optional<uint32_t> bytes;  // S; nothing when the format cannot be timed
    double ms;                      // D
  };
  const AudioFormat pcm8000{kFormatTagPcm, 1, 8000, 8000, 1, 8, 0, 0};
  const AudioFormat pcm22050x16{kFormatTagPcm, 2, 22050, 88200, 4, 16, 0, 0};
  const AudioFormat other{0x0002, 1, 8000, 4096, 256, 4, 0, 0};
  // Copies a format and changes one field, so each failing row differs from a good format in that
  // field only.
  auto with = [](AudioFormat f, auto change) {
    change(f);
    return f;
  };
  const std::vector<Row> rows = {
      {"GSM 11025", kGsmFormat, kVersionCurrent, 130, 58.0617},
      {"GSM before format timing", kGsmFormat, kVersionFormatBlock, 130, 58.0617},
      {"PCM 8000 8-bit", pcm8000, kVersionCurrent, 320, 40.0},
      {"PCM 22050 16-bit stereo", pcm22050x16, kVersionFormatTiming, 2560, 29.0249},
      {"PCM timed as GSM below 0x20100", pcm8000, kVersionFormatBlock, 130, 0.25},
      {"other tag", other, kVersionCurrent, 130, 8125.0},
      {"rate 0", with(pcm8000, [](AudioFormat& f) { f.samplesPerSec = 0; }), kVersionCurrent,
       std::nullopt, 0},
      {"fewer bytes than samples", with(pcm8000, [](AudioFormat& f) { f.avgBytesPerSec = 7999; }),
       kVersionCurrent, std::nullopt, 0},
      {"GSM align 0", with(kGsmFormat, [](AudioFormat& f) { f.blockAlign = 0; }), kVersionCurrent,
       std::nullopt, 0},
      {"GSM 0 bytes per second", with(kGsmFormat, [](AudioFormat& f) { f.avgBytesPerSec = 0; }),
       kVersionCurrent, std::nullopt, 0},
      {"other tag align 0", with(other, [](AudioFormat& f) { f.blockAlign = 0; }), kVersionCurrent,
       std::nullopt, 0},
      {"PCM buffer too large",
       with(pcm8000, [](AudioFormat& f) { f.avgBytesPerSec = 8000u * 4096; }), kVersionCurrent,
       std::nullopt, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::optional<SoundBufferTiming> timing = SoundBufferTimingOf(row.format, row.version);
    // Every row without a timing must also get a reason from UnplayableSound.
    ASSERT_EQ(timing.has_value(), row.bytes.has_value());
    if (!timing) {
      EXPECT_TRUE(UnplayableSound(row.format, row.version).has_value());
      continue;
    }
    EXPECT_EQ(timing->bytes, *row.bytes);
    // Durations are compared to a thousandth of a millisecond, the precision the table is written
    // in.
    EXPECT_NEAR(timing->ms, row.ms, 0.001);
  }
  // Each zero field is named, first the rate, then channels, block align, bytes per second.
  EXPECT_EQ(UnplayableSound(with(kGsmFormat, [](AudioFormat& f) { f.samplesPerSec = 0; }),
                            kVersionCurrent),
            "the sound format has a sample rate of 0");
  EXPECT_EQ(
      UnplayableSound(with(kGsmFormat, [](AudioFormat& f) { f.channels = 0; }), kVersionCurrent),
      "the sound format has 0 channels");
  EXPECT_EQ(
      UnplayableSound(with(kGsmFormat, [](AudioFormat& f) { f.blockAlign = 0; }), kVersionCurrent),
      "the sound format has a block align of 0");
  EXPECT_EQ(UnplayableSound(with(kGsmFormat, [](AudioFormat& f) { f.avgBytesPerSec = 0; }),
                            kVersionCurrent),
            "the sound format has 0 average bytes per second");
  // The unchanged GSM format gives no reason.
  EXPECT_FALSE(UnplayableSound(kGsmFormat, kVersionCurrent).has_value());
}

// Each row holds the class size, then the picture size, then the code, and code 1 accepts the
// picture. For class 176x144, 320x240 and 352x288 give -1, 640x480 gives -4, and sizes such as
// 100x100 or 0x0 give -3. Class 368x240 also accepts 176x144, and a 0x0 class accepts a 0x0
// picture.
TEST(MessageClassCheck, TableOfClasses) {
  const ClassCase rows[] = {
      {176, 144, 176, 144, 1},  {176, 144, 160, 120, 1},  {176, 144, 320, 240, -1},
      {176, 144, 352, 288, -1}, {176, 144, 640, 480, -4}, {176, 144, 100, 100, -3},
      {176, 144, 0, 0, -3},     {352, 288, 352, 288, 1},  {352, 288, 320, 240, 1},
      {352, 288, 176, 144, -2}, {352, 288, 160, 120, -2}, {352, 288, 640, 480, -4},
      {352, 288, 368, 240, -3}, {640, 480, 640, 480, 1},  {640, 480, 176, 144, -2},
      {640, 480, 160, 120, -2}, {640, 480, 352, 288, -1}, {640, 480, 320, 240, -1},
      {640, 480, 800, 600, -3}, {368, 240, 368, 240, 1},  {368, 240, 176, 144, 1},
      {0, 0, 0, 0, 1},
  };
  for (const ClassCase& row : rows) {
    // The picture size is passed before the class size, the reverse of the row order.
    EXPECT_EQ(CheckPictureClass(row.width, row.height, row.classWidth, row.classHeight), row.code)
        << row.width << "x" << row.height << " in " << row.classWidth << "x" << row.classHeight;
  }
  // Each compatibility result maps to a string id, and kAccepted maps to 0.
  EXPECT_EQ(StringIdOfCompatibility(kNeedsHalfSize), 76);
  EXPECT_EQ(StringIdOfCompatibility(kNeedsQuarterSize), 77);
  EXPECT_EQ(StringIdOfCompatibility(kUnsupportedSize), 78);
  EXPECT_EQ(StringIdOfCompatibility(kNeedsVga), 94);
  EXPECT_EQ(StringIdOfCompatibility(kAccepted), 0);
}

}  // namespace
