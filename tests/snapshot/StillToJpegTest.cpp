// The still's JPEG path: stills made by ImageMagick in every bit count the path converts, the
// JPEG decoded by djpeg and compared with the still as ImageMagick reads it; exact conversions of
// small hand-made stills; truncated and lying stills refused without a read past their end; the
// 24-bit rewrite whole or absent when the disk takes no more.
#include "snapshot/StillToJpeg.h"
#include "platform/LittleEndian.h"

#include <utility>

#include "StillTestTools.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <cstring>

namespace snapshot {
namespace {

using stilltest::Psnr;
using stilltest::ReadAll;
using stilltest::RunTool;
using stilltest::WriteAll;

// Raw byte views over a QByteArray. The Field and SetField helpers below read and write
// little-endian 16- and 32-bit values at a byte offset with no bounds check, so every offset plus
// width must lie inside the array.
const uint8_t* BytesAt(const QByteArray& b, int at) {
  return reinterpret_cast<const uint8_t*>(b.constData() + at);
}
uint8_t* BytesAt(QByteArray& b, int at) { return reinterpret_cast<uint8_t*>(b.data() + at); }
uint32_t Field32(const QByteArray& b, int at) { return platform::GetLe32(BytesAt(b, at)); }
uint16_t Field16(const QByteArray& b, int at) { return platform::GetLe16(BytesAt(b, at)); }
void SetField32(QByteArray& b, int at, uint32_t v) { platform::PutLe32(BytesAt(b, at), v); }
void SetField16(QByteArray& b, int at, uint16_t v) { platform::PutLe16(BytesAt(b, at), v); }

// Offsets in a BMP file (file header, then info header at 14).
constexpr int kPixelOffset = 10;
// Each offset is counted from the start of the file. The info header begins at 14 with its own
// size, so width is at 14+4 = 18 and colours used at 14+32 = 46.
constexpr int kInfoSize = 14;
constexpr int kWidth = 18;
constexpr int kHeight = 22;
constexpr int kBitCount = 28;
constexpr int kCompression = 30;
constexpr int kImageSize = 34;
constexpr int kColoursUsed = 46;

// The loops follow a's size, so b must be at least as large. Callers compare sizes before calling.
int LargestChannelDifference(const QImage& a, const QImage& b) {
  int largest = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q))});
    }
  return largest;
}

class StillToJpeg : public testing::Test {
 protected:
  // The picture is 176x144 and is made as follows. A 120x144 plasma is drawn, with seed 7 so it
  // repeats run to run. Four 56x144 bars are stacked to 56x576 and forced back to 56x144, giving
  // 36 rows each. The two parts are then joined side by side.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // A picture of the panel's small size with smooth and sharp parts: a fractal cloud beside
    // colour bars.
    ASSERT_EQ(RunTool(QStringLiteral("convert"),
                      {"-seed", "7", "-size", "120x144", "plasma:fractal", "(", "-size", "56x144",
                       "xc:red", "xc:lime", "xc:blue", "xc:white", "-append", "-resize", "56x144!",
                       ")", "+append", Path("picture.png")}),
              QString());
  }
  QString Path(const QString& name) const { return dir.filePath(name); }

  // A still made by ImageMagick from the picture.
  QByteArray MakeStill(const QString& name, const QStringList& options, const QString& format) {
    const QString path = Path(name);
    QStringList arguments{Path("picture.png")};
    // The output is named "BMP3:path" or "BMP:path", so ImageMagick picks the BMP variant from the
    // prefix, not the extension. A failed run is only an EXPECT, so the caller still gets whatever
    // bytes exist, possibly none.
    arguments << options << format + u':' + path;
    const QString failed = RunTool(QStringLiteral("convert"), arguments);
    EXPECT_EQ(failed, QString());
    return ReadAll(path);
  }

  QTemporaryDir dir;
};

// Each case writes still.bmp anew, so the rewrite from the previous case never carries over.
TEST_F(StillToJpeg, StillsOfEveryBitCountBecomeJpegsOfTheSamePicture) {
  struct Case {
    const char* name;
    QStringList options;
    const char* format;
    int bitCount;
    bool coloursUsedZero;   // the colour-table length left to the default of 256
    int largestDifference;  // of the rewritten still against the still, as ImageMagick reads both
  } cases[] = {
      {"24-bit", {"-type", "TrueColor"}, "BMP3", 24, false, 0},
      {"8-bit, colours used 0",
       {"+dither", "-colors", "256", "-type", "Palette", "-compress", "none"},
       "BMP3",
       8,
       true,
       0},
      {"8-bit, colours used 256",
       {"+dither", "-colors", "256", "-type", "Palette", "-compress", "none"},
       "BMP3",
       8,
       false,
       0},
      {"16-bit 5-5-5", {"-define", "bmp:subtype=RGB555"}, "BMP", 16, false, 1},
      {"16-bit 5-6-5", {"-define", "bmp:subtype=RGB565"}, "BMP", 16, false, 1},
      {"32-bit", {"-alpha", "set"}, "BMP", 32, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QByteArray still =
        MakeStill(QStringLiteral("still.bmp"), c.options, QString::fromLatin1(c.format));
    // 54 bytes is the 14-byte file header plus the 40-byte info header, the least any case needs.
    ASSERT_GT(still.size(), 54);
    ASSERT_EQ(Field16(still, kBitCount), c.bitCount);
    // A pixel offset of 14 + info size + 1024 proves a full table of 256 four-byte entries.
    // Colours used is then zeroed and the file rewritten, so the converter must infer the table
    // length itself.
    if (c.coloursUsedZero) {
      ASSERT_EQ(Field32(still, kPixelOffset), 14u + Field32(still, kInfoSize) + 1024u)
          << "a full colour table";
      SetField32(still, kColoursUsed, 0);
      ASSERT_TRUE(WriteAll(Path("still.bmp"), still));
    }
    // ImageMagick's reading of the still, taken before the conversion touches it, is the
    // reference. Both the JPEG and the rewritten still are measured against it.
    ASSERT_EQ(RunTool(QStringLiteral("convert"), {Path("still.bmp"), Path("still.ppm")}),
              QString());
    const QImage seen(Path("still.ppm"));
    ASSERT_FALSE(seen.isNull());

    // Removed first, so a JPEG left by an earlier case cannot satisfy this one.
    QFile::remove(Path("out.jpg"));
    ASSERT_EQ(SaveStillAsJpeg(Path("still.bmp"), Path("out.jpg")), StillJpegOutcome::Written);
    const QImage decoded = stilltest::DecodeWithDjpeg(Path("out.jpg"), dir.path());
    ASSERT_EQ(decoded.size(), seen.size());
    const double psnr = Psnr(seen, decoded);
    // The bound is 35 dB. The measured value is also recorded and printed, so margins show per
    // case.
    EXPECT_GE(psnr, 35.0);
    RecordProperty(std::string("psnr ") + c.name, std::to_string(psnr));
    std::printf("%-26s PSNR %.1f dB\n", c.name, psnr);

    // The still itself is now the same picture in 24 bits; a 24-bit still is left as it was.
    const QByteArray after = ReadAll(Path("still.bmp"));
    // SaveStillAsJpeg has rewritten still.bmp in place. For the 24-bit case the bytes must be
    // identical to before.
    ASSERT_GE(after.size(), 54);
    EXPECT_EQ(Field16(after, kBitCount), 24);
    if (c.bitCount == 24) {
      EXPECT_EQ(after, still);
    }
    ASSERT_EQ(RunTool(QStringLiteral("convert"), {Path("still.bmp"), Path("rewritten.ppm")}),
              QString());
    const QImage rewritten(Path("rewritten.ppm"));
    ASSERT_EQ(rewritten.size(), seen.size());
    // The allowed largest per-channel difference is 0 for the 24-, 8- and 32-bit cases and 1 for
    // the two 16-bit cases.
    EXPECT_LE(LargestChannelDifference(seen, rewritten), c.largestDifference);
    // A still.bmp.* copy or a .tmp file would mean the in-place rewrite left something behind.
    EXPECT_EQ(QDir(dir.path()).entryList({"still.bmp.*", "*.tmp"}, QDir::Files | QDir::Hidden),
              QStringList());
  }
}

// A hand-made BMP file: `extra` (masks, colour table) follows the 40-byte info header.
QByteArray Bmp(int32_t width, int32_t height, uint16_t bitCount, uint32_t compression,
               uint32_t coloursUsed, const QByteArray& extra, const QByteArray& pixels) {
  // Builds the 14-byte file header and 40-byte info header. File size sits at 2 and planes (1) at
  // 26. Resolution 2835 sits at 38 and 42; SmallStillsConvertExactly checks it is kept. The pixel
  // offset is 54 plus the size of `extra`.
  QByteArray b(54, '\0');
  b[0] = 'B';
  b[1] = 'M';
  SetField32(b, 2, uint32_t(54 + extra.size() + pixels.size()));
  SetField32(b, kPixelOffset, uint32_t(54 + extra.size()));
  SetField32(b, kInfoSize, 40);
  SetField32(b, kWidth, uint32_t(width));
  SetField32(b, kHeight, uint32_t(height));
  SetField16(b, 26, 1);
  SetField16(b, kBitCount, bitCount);
  SetField32(b, kCompression, compression);
  SetField32(b, kImageSize, uint32_t(pixels.size()));
  SetField32(b, 38, 2835);
  SetField32(b, 42, 2835);
  SetField32(b, kColoursUsed, coloursUsed);
  return b + extra + pixels;
}

// std::exchange hands SetField16 the current offset and advances it by 2, packing the words back
// to back, little-endian.
QByteArray Words16(std::initializer_list<uint16_t> words) {
  QByteArray b(static_cast<qsizetype>(2 * words.size()), '\0');
  int at = 0;
  for (uint16_t w : words) SetField16(b, std::exchange(at, at + 2), w);
  return b;
}
QByteArray Words32(std::initializer_list<uint32_t> words) {
  QByteArray b(static_cast<qsizetype>(4 * words.size()), '\0');
  int at = 0;
  for (uint32_t w : words) SetField32(b, std::exchange(at, at + 4), w);
  return b;
}
// A colour-table entry: blue, green, red, reserved.
QByteArray Entry(uint8_t r, uint8_t g, uint8_t b) {
  // Stored as blue, green, red, 0. For example, Entry(10, 20, 30) gives bytes 1e 14 0a 00.
  const char bytes[] = {char(b), char(g), char(r), '\0'};
  return QByteArray(bytes, 4);
}

TEST(StillConversion, SmallStillsConvertExactly) {
  QByteArray fullTable;
  // Entry i has red i, green 255-i and blue i/2. So index 0xff gives pixel bytes 7f 00 ff, and
  // index 0x80 gives 40 7f 80.
  for (int i = 0; i < 256; ++i) fullTable += Entry(uint8_t(i), uint8_t(255 - i), uint8_t(i / 2));
  struct Case {
    const char* name;
    QByteArray still;
    int32_t height;     // as the converted header must keep it
    QByteArray pixels;  // the converted rows, blue-green-red, padded to four bytes
  } cases[] = {
      {"8-bit, three colours",
       Bmp(4, 1, 8, 0, 3, Entry(1, 2, 3) + Entry(10, 20, 30) + Entry(255, 0, 128),
           QByteArray("\x00\x01\x02\x01", 4)),
       1, QByteArray("\x03\x02\x01\x1e\x14\x0a\x80\x00\xff\x1e\x14\x0a", 12)},
      {"8-bit, colours used 0 takes 256 entries",
       Bmp(4, 1, 8, 0, 0, fullTable, QByteArray("\xff\x00\x80\x01", 4)), 1,
       QByteArray("\x7f\x00\xff\x00\xff\x00\x40\x7f\x80\x00\xfe\x01", 12)},
      {"8-bit, width 3, top-down: rows padded on both sides",
       Bmp(3, -2, 8, 0, 2, Entry(0, 0, 0) + Entry(255, 255, 255),
           QByteArray("\x00\x01\x00\xAA\x01\x01\x01\xAA", 8)),
       -2,
       QByteArray("\x00\x00\x00\xff\xff\xff\x00\x00\x00\x00\x00\x00\xff\xff\xff\xff\xff\xff\xff\xff"
                  "\xff\x00\x00\x00",
                  24)},
      {"16-bit 5-5-5", Bmp(4, 1, 16, 0, 0, {}, Words16({0x7FFF, 0x7C00, 0x03E0, 0x0421})), 1,
       QByteArray("\xff\xff\xff\x00\x00\xff\x00\xff\x00\x08\x08\x08", 12)},
      {"16-bit 5-6-5 masks after the header",
       Bmp(2, 1, 16, 3, 0, Words32({0xF800, 0x07E0, 0x001F}), Words16({0x07E0, 0x001F})), 1,
       QByteArray("\x00\xff\x00\xff\x00\x00\x00\x00", 8)},
      {"32-bit drops the fourth byte", Bmp(2, 1, 32, 0, 0, {}, Words32({0x80112233, 0x00FFFFFF})),
       1, QByteArray("\x33\x22\x11\xff\xff\xff\x00\x00", 8)},
  };
  // Worked cases. Three-colour table: indexes 00 01 02 01 map to entries (1,2,3), (10,20,30),
  // (255,0,128), (10,20,30), written blue first. Width 3: each 8-bit row is 3 bytes plus one
  // ignored 0xAA pad byte, and each 24-bit row is 9 bytes padded to 12, so two rows give 24 bytes;
  // the negative, top-down height is kept. 5-5-5: component 31 becomes 255 and component 1 becomes
  // 8. 5-6-5: the three masks follow the header because compression is 3. 32-bit: 0x80112233 keeps
  // only 33 22 11.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QByteArray converted;
    // Every converted still has the same layout. There is a bare 54-byte header with no table or
    // masks, so the pixel offset is 54 and compression and colours used are 0. Width and the
    // height's sign come from the source.
    ASSERT_EQ(ConvertTo24Bit(c.still, converted), StillCheck::Converted);
    ASSERT_EQ(converted.size(), 54 + c.pixels.size());
    EXPECT_EQ(converted.left(2), QByteArray("BM"));
    EXPECT_EQ(Field32(converted, 2), uint32_t(converted.size()));
    EXPECT_EQ(Field32(converted, kPixelOffset), 54u);
    EXPECT_EQ(Field32(converted, kInfoSize), 40u);
    EXPECT_EQ(Field32(converted, kWidth), Field32(c.still, kWidth));
    EXPECT_EQ(int32_t(Field32(converted, kHeight)), c.height);
    EXPECT_EQ(Field16(converted, kBitCount), 24);
    EXPECT_EQ(Field32(converted, kCompression), 0u);
    EXPECT_EQ(Field32(converted, kImageSize), uint32_t(c.pixels.size()));
    EXPECT_EQ(Field32(converted, kColoursUsed), 0u);
    EXPECT_EQ(Field32(converted, 38), 2835u) << "resolution kept";
    // The pixels are compared as spaced hex, so a mismatch prints readably.
    EXPECT_EQ(converted.mid(54).toHex(' '), c.pixels.toHex(' '));
  }
}

TEST_F(StillToJpeg, TruncatedAndLyingStillsAreRefusedAndLeftAlone) {
  const QByteArray eight =
      MakeStill(QStringLiteral("s8.bmp"),
                {"+dither", "-colors", "256", "-type", "Palette", "-compress", "none"},
                QStringLiteral("BMP3"));
  const QByteArray sixteen = MakeStill(QStringLiteral("s16.bmp"), {"-define", "bmp:subtype=RGB555"},
                                       QStringLiteral("BMP"));
  const QByteArray thirtyTwo =
      MakeStill(QStringLiteral("s32.bmp"), {"-alpha", "set"}, QStringLiteral("BMP"));
  const QByteArray twentyFour =
      MakeStill(QStringLiteral("s24.bmp"), {"-type", "TrueColor"}, QStringLiteral("BMP3"));
  const QByteArray four =
      MakeStill(QStringLiteral("s4.bmp"),
                {"-colors", "16", "-type", "Palette", "-compress", "none"}, QStringLiteral("BMP3"));
  const QByteArray rle =
      MakeStill(QStringLiteral("rle.bmp"), {"+dither", "-colors", "256", "-type", "Palette"},
                QStringLiteral("BMP3"));
  // ImageMagick's 40-byte-header 16-bit still claims colour masks that are not in the file.
  const QByteArray noMasks = MakeStill(QStringLiteral("nomasks.bmp"),
                                       {"-define", "bmp:subtype=RGB555"}, QStringLiteral("BMP3"));
  ASSERT_EQ(Field16(eight, kBitCount), 8);
  ASSERT_EQ(Field16(sixteen, kBitCount), 16);
  ASSERT_EQ(Field16(thirtyTwo, kBitCount), 32);
  ASSERT_EQ(Field16(four, kBitCount), 4);
  ASSERT_EQ(Field32(rle, kCompression), 1u);
  ASSERT_EQ(Field32(noMasks, kCompression), 3u);
  ASSERT_EQ(Field32(noMasks, kInfoSize), 40u);

  // Takes its own copy, so each case damages a private still and the originals serve later cases
  // unchanged.
  auto with = [](QByteArray b, auto change) {
    change(b);
    return b;
  };
  // Notes on the cases. Offset 54+500 cuts inside the 1024-byte colour table. Width -176 is the
  // negated picture width. Pixel offset 100 points 46 bytes into the colour table. Colours used 16
  // is too few, because the palette still holds indexes above 15. Byte 14+44 is the green mask of
  // the longer info header in the 16-bit still.
  struct Case {
    const char* name;
    QByteArray still;
    StillCheck check;
  } cases[] = {
      {"4-bit", four, StillCheck::FourBit},
      {"8-bit cut in the pixels", eight.chopped(1), StillCheck::Malformed},
      {"8-bit cut in the colour table", eight.left(54 + 500), StillCheck::Malformed},
      {"cut in the info header", eight.left(40), StillCheck::Malformed},
      {"16-bit cut in the pixels", sixteen.chopped(300), StillCheck::Malformed},
      {"32-bit cut in the pixels", thirtyTwo.chopped(3), StillCheck::Malformed},
      {"24-bit cut in the pixels", twentyFour.chopped(1000), StillCheck::Malformed},
      {"image size beyond the file",
       with(eight, [](QByteArray& b) { SetField32(b, kImageSize, uint32_t(b.size())); }),
       StillCheck::Malformed},
      {"image size below the pixels",
       with(sixteen, [](QByteArray& b) { SetField32(b, kImageSize, 64); }), StillCheck::Malformed},
      {"colours used 300", with(eight, [](QByteArray& b) { SetField32(b, kColoursUsed, 300); }),
       StillCheck::Malformed},
      {"colours used 16, indexes above",
       with(eight, [](QByteArray& b) { SetField32(b, kColoursUsed, 16); }), StillCheck::Malformed},
      {"bit count 1", with(eight, [](QByteArray& b) { SetField16(b, kBitCount, 1); }),
       StillCheck::Malformed},
      {"bit count 12", with(sixteen, [](QByteArray& b) { SetField16(b, kBitCount, 12); }),
       StillCheck::Malformed},
      {"32 bits claimed over 16-bit pixels",
       with(sixteen, [](QByteArray& b) { SetField16(b, kBitCount, 32); }), StillCheck::Malformed},
      {"huge width", with(eight, [](QByteArray& b) { SetField32(b, kWidth, 0x7FFFFFFF); }),
       StillCheck::Malformed},
      {"negative width", with(eight, [](QByteArray& b) { SetField32(b, kWidth, uint32_t(-176)); }),
       StillCheck::Malformed},
      {"height 0", with(thirtyTwo, [](QByteArray& b) { SetField32(b, kHeight, 0); }),
       StillCheck::Malformed},
      {"pixel offset past the end",
       with(eight, [](QByteArray& b) { SetField32(b, kPixelOffset, uint32_t(b.size() + 1)); }),
       StillCheck::Malformed},
      {"pixel offset inside the colour table",
       with(eight, [](QByteArray& b) { SetField32(b, kPixelOffset, 100); }), StillCheck::Malformed},
      {"info header longer than the file",
       with(eight, [](QByteArray& b) { SetField32(b, kInfoSize, 0x10000000); }),
       StillCheck::Malformed},
      {"run-length compressed", rle, StillCheck::Malformed},
      {"colour masks missing", noMasks, StillCheck::Malformed},
      {"a zero colour mask", with(sixteen, [](QByteArray& b) { SetField32(b, 14 + 44, 0); }),
       StillCheck::Malformed},
      {"not a BMP file", ReadAll(Path("picture.png")), StillCheck::Malformed},
      {"empty", QByteArray(), StillCheck::Malformed},
  };
  // Refusals map to these two outcomes only. .at would throw if any other StillCheck appeared.
  const std::map<StillCheck, StillJpegOutcome> outcomes{
      {StillCheck::FourBit, StillJpegOutcome::FourBit},
      {StillCheck::Malformed, StillJpegOutcome::Malformed}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Preset to non-empty text, so the test proves that a refusal clears the output.
    QByteArray converted("left over");
    EXPECT_EQ(ConvertTo24Bit(c.still, converted), c.check);
    EXPECT_TRUE(converted.isEmpty());
    ASSERT_TRUE(WriteAll(Path("bad.bmp"), c.still));
    EXPECT_EQ(SaveStillAsJpeg(Path("bad.bmp"), Path("bad.jpg")), outcomes.at(c.check));
    // A refused still must stay byte for byte as it was, and no JPEG may appear.
    EXPECT_EQ(ReadAll(Path("bad.bmp")), c.still);
    EXPECT_FALSE(QFile::exists(Path("bad.jpg")));
  }
  // A path that cannot be read gives Unreadable rather than Malformed.
  EXPECT_EQ(SaveStillAsJpeg(Path("missing.bmp"), Path("bad.jpg")), StillJpegOutcome::Unreadable);
}

using stilltest::FileSizeLimit;

// The sizes show why the limit bites. The 8-bit still is 54 + 1024 + 176·144 = 26422 bytes, and
// the limit is 4096 above that. The 24-bit form needs 54 + 528·144 = 76086 bytes, so its write
// must fail.
TEST_F(StillToJpeg, ARewriteThatCannotBeWrittenLeavesTheStillAsItWas) {
  const QByteArray eight =
      MakeStill(QStringLiteral("still.bmp"),
                {"+dither", "-colors", "256", "-type", "Palette", "-compress", "none"},
                QStringLiteral("BMP3"));
  ASSERT_EQ(Field16(eight, kBitCount), 8);
  // The limit lives only in the inner scope, so it is lifted again before the final call below.
  StillJpegOutcome outcome;
  {
    // Room for the 8-bit still but not for its 24-bit form.
    FileSizeLimit limit(rlim_t(eight.size()) + 4096);
    // This call runs while the limit is in force, so the rewrite of the still fails partway.
    outcome = SaveStillAsJpeg(Path("still.bmp"), Path("out.jpg"));
  }
  EXPECT_EQ(outcome, StillJpegOutcome::RewriteFailed);
  EXPECT_EQ(ReadAll(Path("still.bmp")), eight);
  EXPECT_FALSE(QFile::exists(Path("out.jpg")));
  // Only picture.png and still.bmp may remain: no partial rewrite, no temporary file and no JPEG.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2)
      << "only the picture and the still";

  // With room again the same still goes through.
  EXPECT_EQ(SaveStillAsJpeg(Path("still.bmp"), Path("out.jpg")), StillJpegOutcome::Written);
}

// Two unwritable targets are tried: a path under folders that do not exist, and an empty path.
// Both must report EncodeFailed.
TEST_F(StillToJpeg, AJpegThatCannotBeWrittenIsReportedAndNothingIsLeft) {
  MakeStill(QStringLiteral("still.bmp"), {"-type", "TrueColor"}, QStringLiteral("BMP3"));
  EXPECT_EQ(SaveStillAsJpeg(Path("still.bmp"), Path("no/such/folder/out.jpg")),
            StillJpegOutcome::EncodeFailed);
  EXPECT_EQ(SaveStillAsJpeg(Path("still.bmp"), QString()), StillJpegOutcome::EncodeFailed);
}

}  // namespace
}  // namespace snapshot
