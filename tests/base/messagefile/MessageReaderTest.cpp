// The bounds-checked reader: header fields, data spans, the format block and frame records,
// on messages put together here byte by byte and on the pictures ffmpeg made.
#include "MessageTestFiles.h"

#include "messagefile/MessageCheck.h"
#include "messagefile/MessageReader.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

namespace {

using namespace messagefile;
using messagetest::Bytes;
using messagetest::Put16;
using messagetest::Put32;

// Every message built below uses this stub, so header fields are written and read at kH plus their
// field offset.
constexpr uint32_t kH = 104;  // header offset of SyntheticStub(100)

// A message assembled by hand: stub | video | audio | F | format record.
struct Built {
  // The whole message; the offsets below locate its video and its audio inside it.
  Bytes bytes;
  uint32_t videoOffset = 0;
  // Stays 0 when the message has no sound.
  uint32_t audioOffset = 0;
};

// Appends the video, then, only when there is sound, the audio, a 32-bit kFormatBlockSize and the
// GSM format record. The header fields are written into the stub last, because the offsets are
// known only once the parts are in place. An empty video still gets a video offset, pointing at
// the end of the data.
Built BuildMessage(const Bytes& video, const Bytes& audio, uint32_t version, uint16_t width = 176,
                   uint16_t height = 144) {
  Built built;
  built.bytes = messagetest::SyntheticStub(100);
  built.videoOffset = static_cast<uint32_t>(built.bytes.size());
  built.bytes.insert(built.bytes.end(), video.begin(), video.end());
  if (!audio.empty()) {
    built.audioOffset = static_cast<uint32_t>(built.bytes.size());
    built.bytes.insert(built.bytes.end(), audio.begin(), audio.end());
    Bytes f(4);
    Put32(f, 0, kFormatBlockSize);
    built.bytes.insert(built.bytes.end(), f.begin(), f.end());
    built.bytes.insert(built.bytes.end(), kGsmFormatBlock.begin(), kGsmFormatBlock.end());
  }
  Put16(built.bytes, kH + kWidthField, width);
  Put16(built.bytes, kH + kHeightField, height);
  Put32(built.bytes, kH + kVideoOffsetField, built.videoOffset);
  Put32(built.bytes, kH + kVideoLengthField, static_cast<uint32_t>(video.size()));
  Put32(built.bytes, kH + kAudioOffsetField, built.audioOffset);
  Put32(built.bytes, kH + kAudioLengthField, static_cast<uint32_t>(audio.size()));
  Put32(built.bytes, kH + kVersionField, version);
  return built;
}

// Builds a 32-bit frame record: its length counting the 8-byte head, then its time, then the
// picture. A 10-byte picture gives an 18-byte record.
Bytes Record32(uint32_t time, const Bytes& picture) {
  Bytes record(8);
  Put32(record, 0, static_cast<uint32_t>(8 + picture.size()));
  Put32(record, 4, time);
  record.insert(record.end(), picture.begin(), picture.end());
  return record;
}

// Reads back each field written by BuildMessage and checks the spans they point at. The video is
// the single record and the audio is its 130 bytes. The 20-byte block after the audio decodes to
// kGsmFormat.
TEST(MessageReader, ReadsTheHeaderFields) {
  const Bytes video = Record32(0, Bytes(10, 1));
  const Built built = BuildMessage(video, Bytes(130, 7), kVersionCurrent, 352, 288);
  const MessageReader reader(built.bytes);
  const auto header = reader.header(kH);
  ASSERT_TRUE(header.ok());
  EXPECT_EQ(header.value().width, 352);
  EXPECT_EQ(header.value().height, 288);
  EXPECT_EQ(header.value().videoOffset, built.videoOffset);
  EXPECT_EQ(header.value().videoLength, video.size());
  EXPECT_EQ(header.value().audioOffset, built.audioOffset);
  EXPECT_EQ(header.value().audioLength, 130);
  EXPECT_EQ(header.value().version, kVersionCurrent);

  const auto videoSpan = reader.videoData(header.value());
  ASSERT_TRUE(videoSpan.ok());
  EXPECT_EQ(Bytes(videoSpan.value().begin(), videoSpan.value().end()), video);
  const auto audio = reader.audioData(header.value());
  ASSERT_TRUE(audio.ok());
  EXPECT_EQ(Bytes(audio.value().begin(), audio.value().end()), Bytes(130, 7));
  const auto block = reader.formatBlock(header.value());
  ASSERT_TRUE(block.ok());
  EXPECT_EQ(block.value().size, 20u);
  ASSERT_TRUE(block.value().format.has_value());
  EXPECT_EQ(*block.value().format, kGsmFormat);
}

// Values are little-endian: u32 at 2 reads 3, 4, 5, 6 as 0x06050403, while at 3 it would need a
// seventh byte and gives nothing. A zero-length span right at the end is allowed, but one byte
// later is not. Offsets or lengths near the top of uint64_t fail instead of wrapping round to a
// small value.
TEST(MessageReader, PrimitivesStopAtTheEnd) {
  const Bytes bytes{1, 2, 3, 4, 5, 6};
  const MessageReader reader(bytes);
  EXPECT_EQ(reader.u32(2), 0x06050403u);
  EXPECT_EQ(reader.u32(3), std::nullopt);
  EXPECT_EQ(reader.u16(4), 0x0605);
  EXPECT_EQ(reader.u16(5), std::nullopt);
  EXPECT_EQ(reader.i32(0), 0x04030201);
  EXPECT_TRUE(reader.bytes(6, 0).has_value());
  EXPECT_FALSE(reader.bytes(7, 0).has_value());
  EXPECT_FALSE(reader.bytes(1, std::numeric_limits<uint64_t>::max()).has_value());
  EXPECT_FALSE(reader.u32(std::numeric_limits<uint64_t>::max()).has_value());
}

// Header values that point outside the file, each giving its own error.
struct BadFieldCase {
  const char* name;
  uint32_t field;
  uint32_t value;
  ReadError video, audio, block;
};

// The format block is found after the audio, so a bad audio offset or length fails formatBlock
// too, while a bad video field leaves both sound reads alone. A zero video offset or length is
// NoVideo, not a range error. The 0xFFFFFFFF rows still report a range error where offset plus
// length would overflow 32 bits.
TEST(MessageReader, FieldsPastTheEndAreErrors) {
  const Bytes video = Record32(0, Bytes(10, 1));
  const Built good = BuildMessage(video, Bytes(65, 7), kVersionCurrent);
  // The file size; a video offset equal to it leaves no room for the 18-byte record.
  const uint32_t size = static_cast<uint32_t>(good.bytes.size());
  const ReadError ok = ReadError::None;
  const BadFieldCase rows[] = {
      {"video offset 0", kVideoOffsetField, 0, ReadError::NoVideo, ok, ok},
      {"video length 0", kVideoLengthField, 0, ReadError::NoVideo, ok, ok},
      {"video offset at end", kVideoOffsetField, size, ReadError::VideoOutOfRange, ok, ok},
      {"video length all ones", kVideoLengthField, 0xFFFFFFFF, ReadError::VideoOutOfRange, ok, ok},
      {"video offset all ones", kVideoOffsetField, 0xFFFFFFFF, ReadError::VideoOutOfRange, ok, ok},
      {"audio length all ones", kAudioLengthField, 0xFFFFFFFF, ok, ReadError::AudioLengthInvalid,
       ReadError::AudioLengthInvalid},
      {"audio length past end", kAudioLengthField, 0x7FFFFFFF, ok, ReadError::AudioOutOfRange,
       ReadError::FormatBlockOutOfRange},
      {"audio offset past end", kAudioOffsetField, size - 10, ok, ReadError::AudioOutOfRange,
       ReadError::FormatBlockOutOfRange},
      {"audio offset all ones", kAudioOffsetField, 0xFFFFFFFF, ok, ReadError::AudioOutOfRange,
       ReadError::FormatBlockOutOfRange},
  };
  for (const BadFieldCase& row : rows) {
    SCOPED_TRACE(row.name);
    Bytes bytes = good.bytes;
    Put32(bytes, kH + row.field, row.value);
    const MessageReader reader(bytes);
    const auto header = reader.header(kH);
    ASSERT_TRUE(header.ok());
    EXPECT_EQ(reader.videoData(header.value()).error(), row.video);
    EXPECT_EQ(reader.audioData(header.value()).error(), row.audio);
    EXPECT_EQ(reader.formatBlock(header.value()).error(), row.block);
  }
}

// Overwrites the 32-bit block size that follows the 65 audio bytes. The file ends right after the
// 20-byte record, so 21 already runs one byte past. 0xFFFFFFFC and 0xFFFFFFFF would wrap if added
// to the offset in 32 bits, yet still report FormatBlockOutOfRange.
TEST(MessageReader, FormatBlockSizeLargerThanTheFile) {
  const Built good = BuildMessage(Record32(0, Bytes(10, 1)), Bytes(65, 7), kVersionCurrent);
  for (uint32_t f : {21u, 0x10000u, 0xFFFFFFFFu, 0xFFFFFFFCu}) {
    Bytes bytes = good.bytes;
    Put32(bytes, good.audioOffset + 65, f);
    const MessageReader reader(bytes);
    EXPECT_EQ(reader.formatBlock(reader.header(kH).value()).error(),
              ReadError::FormatBlockOutOfRange)
        << f;
  }
  // A shorter block reads, but has no format record in it.
  Bytes bytes = good.bytes;
  // 4 lies inside the file but is under the 20 bytes a format record takes, and 19 already fails
  // to decode.
  Put32(bytes, good.audioOffset + 65, 4);
  const MessageReader reader(bytes);
  const auto block = reader.formatBlock(reader.header(kH).value());
  ASSERT_TRUE(block.ok());
  EXPECT_EQ(block.value().size, 4u);
  EXPECT_FALSE(block.value().format.has_value());
}

// The header area takes 60 bytes from H. The stub is 168 bytes, so 108 ends the area exactly at
// the end, 109 runs one byte past, and 0xFFFFFFFF must fail rather than wrap.
TEST(MessageReader, HeaderAreaMustLieInsideTheData) {
  const Bytes stub = messagetest::SyntheticStub(100, 64, 0);  // 168 bytes, H = 104
  const MessageReader reader(stub);
  EXPECT_TRUE(reader.header(104).ok());
  EXPECT_TRUE(reader.header(108).ok());  // H + 60 == size
  EXPECT_EQ(reader.header(109).error(), ReadError::HeaderOutOfRange);
  EXPECT_EQ(reader.header(0xFFFFFFFF).error(), ReadError::HeaderOutOfRange);
}

// A run of video bytes walked with one length width, the number of records expected, and the error
// left once the walk ends.
struct WalkCase {
  const char* name;
  Bytes video;
  FrameLengthWidth width;
  uint32_t records;
  ReadError error;
};

void PrintTo(const WalkCase& row, std::ostream* out) { *out << row.name; }

class FrameWalkTable : public ::testing::TestWithParam<WalkCase> {};

// Counts records until next gives nothing, which happens both at a clean end and on an error;
// error() tells the two apart.
TEST_P(FrameWalkTable, EndsWhereTheRecordsSay) {
  FrameWalker walker(GetParam().video, GetParam().width);
  uint32_t count = 0;
  while (walker.next()) ++count;
  EXPECT_EQ(count, GetParam().records);
  EXPECT_EQ(walker.error(), GetParam().error);
  EXPECT_FALSE(walker.next().has_value());  // stays ended
}

// Joins byte runs in order to build video data holding several records.
Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

const auto kB32 = FrameLengthWidth::Bits32;
const auto kB16 = FrameLengthWidth::Bits16;

// A length of 0 ends the walk without error even with bytes after it, and so do three zero bytes
// too few for a length field. A nonzero partial length is FrameHeadTruncated, a length under the
// 8-byte head is FrameTooShort, and one past the data is FrameOutOfRange. A 16-bit head holds the
// length, the picture offset and a 32-bit time, also 8 bytes, so Short16 carries a 2-byte picture.
// Read as 32-bit, its first word is 0x0008000A, far past its 12 bytes.
INSTANTIATE_TEST_SUITE_P(
    MessageFrames, FrameWalkTable,
    ::testing::Values(
        WalkCase{"Empty", {}, kB32, 0, ReadError::None},
        WalkCase{"OneRecord", Record32(0, Bytes(5, 9)), kB32, 1, ReadError::None},
        WalkCase{"TwoRecords", Concat({Record32(0, Bytes(5, 9)), Record32(66, Bytes(3, 9))}), kB32,
                 2, ReadError::None},
        WalkCase{"HeadOnlyRecord", Record32(0, {}), kB32, 1, ReadError::None},
        WalkCase{"ZeroLengthEnds", Concat({Record32(0, Bytes(5, 9)), Bytes(4, 0), Bytes(20, 0xEE)}),
                 kB32, 1, ReadError::None},
        WalkCase{"ZeroBytesCutShort", Concat({Record32(0, Bytes(5, 9)), Bytes(3, 0)}), kB32, 1,
                 ReadError::None},
        WalkCase{"LengthFieldCutShort", Concat({Record32(0, Bytes(5, 9)), Bytes{1, 0}}), kB32, 1,
                 ReadError::FrameHeadTruncated},
        WalkCase{"LengthBelowHead", Bytes{7, 0, 0, 0, 0, 0, 0, 0}, kB32, 0,
                 ReadError::FrameTooShort},
        WalkCase{"LengthPastEnd", Bytes{100, 0, 0, 0, 0, 0, 0, 0, 1, 2}, kB32, 0,
                 ReadError::FrameOutOfRange},
        WalkCase{"LengthAllOnes", Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 1}, kB32, 0,
                 ReadError::FrameOutOfRange},
        WalkCase{"HeadCutShort", Bytes{12, 0, 0, 0, 0}, kB32, 0, ReadError::FrameHeadTruncated},
        // 16-bit records: length, picture offset, time.
        WalkCase{"Short16", Bytes{10, 0, 8, 0, 0, 0, 0, 0, 1, 2, 0, 0}, kB16, 1, ReadError::None},
        WalkCase{"Short16ReadAs32", Bytes{10, 0, 8, 0, 0, 0, 0, 0, 1, 2, 0, 0}, kB32, 0,
                 ReadError::FrameOutOfRange},
        WalkCase{"Short16PastEnd", Bytes{0xFF, 0xFF, 8, 0, 0, 0, 0, 0}, kB16, 0,
                 ReadError::FrameOutOfRange}),
    [](const auto& info) { return std::string(info.param.name); });

// Two 16-bit records with lengths 12 and 14, picture offsets 10 and 20, and times 5 and 9. The
// picture starts after the 8-byte head, so the first is 1, 2, 3, 4. pictureAtOffset counts from
// the start of the record, so offset 10 gives the last two bytes, 3 and 4. The second record
// starts at 12 and ends at 26, the end of the data.
TEST(MessageFrames, SixteenBitRecordsKeepThePictureOffset) {
  const Bytes video{12, 0,  10, 0, 5, 0, 0, 0, 1, 2, 3, 4, 14,
                    0,  20, 0,  9, 0, 0, 0, 5, 6, 7, 8, 9, 10};
  FrameWalker walker(video, FrameLengthWidth::Bits16);
  const auto first = walker.next();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->pictureOffset, 10);
  EXPECT_EQ(first->timeMs, 5u);
  EXPECT_EQ(Bytes(first->picture().begin(), first->picture().end()), (Bytes{1, 2, 3, 4}));
  ASSERT_TRUE(first->pictureAtOffset().has_value());
  EXPECT_EQ(Bytes(first->pictureAtOffset()->begin(), first->pictureAtOffset()->end()),
            (Bytes{3, 4}));
  const auto second = walker.next();
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->offset, 12u);
  EXPECT_FALSE(second->pictureAtOffset().has_value());  // offset 20 lies past its 14 bytes
  EXPECT_FALSE(walker.next().has_value());
  EXPECT_EQ(walker.error(), ReadError::None);
}

// The frame records of the committed data hold the pictures ffmpeg wrote: the walker finds
// them all, with rising times, and ffprobe decodes what the walker hands out.
TEST(MessageFrames, FfmpegPicturesComeBackWhole) {
  struct Row {
    const char* file;
    uint32_t version;
  };
  // video16.dat is walked with 16-bit lengths, because 0x20100 lies below 0x20200 in the version
  // table; video.dat is walked with 32-bit lengths.
  for (const Row& row : {Row{"video.dat", kVersionCurrent}, Row{"video16.dat", 0x20100}}) {
    SCOPED_TRACE(row.file);
    const Bytes video = messagetest::ReadBytes(messagetest::DataFile(row.file));
    ASSERT_FALSE(video.empty());
    const Built built = BuildMessage(video, {}, row.version);
    const MessageReader reader(built.bytes);
    const auto header = reader.header(kH);
    ASSERT_TRUE(header.ok());
    const auto span = reader.videoData(header.value());
    ASSERT_TRUE(span.ok());
    // frames picks the length width from the version in the header.
    FrameWalker walker = reader.frames(span.value(), header.value().version);
    Bytes stream;
    uint32_t count = 0;
    uint32_t lastTime = 0;
    while (const auto record = walker.next()) {
      const auto picture = record->picture();
      ASSERT_GE(picture.size(), 3u);
      EXPECT_EQ(picture[0], 0);  // a picture start code begins every picture
      EXPECT_EQ(picture[1], 0);
      // The third byte must be 0x80 to 0x83, completing the 22-bit H.263 start code after the two
      // zero bytes.
      EXPECT_EQ(picture[2] & 0xFC, 0x80);
      if (count > 0) {
        EXPECT_GT(record->timeMs, lastTime);
      }
      lastTime = record->timeMs;
      stream.insert(stream.end(), picture.begin(), picture.end());
      ++count;
    }
    EXPECT_EQ(walker.error(), ReadError::None);
    EXPECT_EQ(count, 15u);
    // With 15 records the last time is 14 × 1000 / 15 = 933 ms, the integer division dropping the
    // fraction.
    EXPECT_EQ(lastTime, 14u * 1000 / 15);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString h263 = dir.filePath("pictures.h263");
    ASSERT_TRUE(messagetest::WriteBytes(h263, stream));
    // ffprobe decodes the joined pictures as a raw H.263 stream and prints width, height and
    // frames read. It must exit with 0 and count as many frames as the walker, at 176x144.
    const messagetest::ProgramRun probe = messagetest::Run(
        "ffprobe", {"-v", "error", "-f", "h263", "-count_frames", "-select_streams", "v:0",
                    "-show_entries", "stream=width,height,nb_read_frames", "-of", "csv=p=0", h263});
    ASSERT_EQ(probe.exitCode, 0) << probe.err.toStdString();
    EXPECT_EQ(probe.out.trimmed(), QString("176,144,%1").arg(count));
  }
}

// A change applied to a good message, whether CheckMessage should accept it, and a piece of the
// reason it must give.
struct CheckCase {
  const char* name;
  std::function<void(Built&)> damage;
  bool ok;
  const char* problem;  // a part of the expected one-line reason
};

// Each row starts from a message with the ffmpeg video, the GSM sound and its format record,
// applies one change, and checks the first problem CheckMessage reports.
TEST(MessageCheck, NamesTheFirstProblem) {
  const Bytes video = messagetest::ReadBytes(messagetest::DataFile("video.dat"));
  ASSERT_FALSE(video.empty());
  const Bytes wav = messagetest::ReadBytes(messagetest::DataFile("sound.wav"));
  ASSERT_GT(wav.size(), 48u);
  // The bytes of sound.wav from offset 48 on serve as the sound.
  const Bytes gsm(wav.begin() + 48, wav.end());
  // Where the format record lies: after the sound and its 32-bit size.
  const auto record = [&](const Built& b) {
    return static_cast<size_t>(b.audioOffset + gsm.size() + 4);
  };
  // Writes a PCM record in place: tag at 0, rate at 4, bytes per second at 8, block align at 12
  // and bits at 14. The channels field at 2 keeps its value.
  const auto pcm = [&](Built& b, uint32_t rate, uint32_t perSecond, uint16_t align, uint16_t bits) {
    Put16(b.bytes, record(b), kFormatTagPcm);
    Put32(b.bytes, record(b) + 4, rate);
    Put32(b.bytes, record(b) + 8, perSecond);
    Put16(b.bytes, record(b) + 12, align);
    Put16(b.bytes, record(b) + 14, bits);
  };
  // Byte 103 is the "M" of the marker, since the header starts at 104. Setting the first record's
  // time to 0xFFFF puts the next frame before it, and 64 audio bytes do not make a whole 65-byte
  // block. PCM with 4000 bytes a second for 8000 samples gets no buffer size. With block align 2
  // the sound length must be even, and these rows show it is not, while align 1 passes. A message
  // without sound has no format record and passes.
  const std::vector<CheckCase> rows = {
      {"good", [](Built&) {}, true, ""},
      {"no marker", [](Built& b) { b.bytes[103] = 'X'; }, false, "no message marker"},
      {"time goes back", [](Built& b) { Put32(b.bytes, b.videoOffset + 4, 0xFFFF); }, false,
       "before the previous frame"},
      {"frame runs past", [](Built& b) { Put32(b.bytes, b.videoOffset, 0x7FFFFFFF); }, false,
       "runs past the end of the video data"},
      {"video past end", [](Built& b) { Put32(b.bytes, kH + kVideoLengthField, 0xFFFFFFFF); },
       false, "video data runs past"},
      {"half a GSM block",
       [&](Built& b) { b = BuildMessage(video, Bytes(64, 1), kVersionCurrent); }, false,
       "not a whole number of 65-byte blocks"},
      {"empty stub", [](Built& b) { b.bytes = messagetest::SyntheticStub(100); }, true, ""},
      // Sound formats no player can time or play.
      {"sample rate 0", [&](Built& b) { Put32(b.bytes, record(b) + 4, 0); }, false,
       "sample rate of 0"},
      {"no channels", [&](Built& b) { Put16(b.bytes, record(b) + 2, 0); }, false, "0 channels"},
      {"block align 0", [&](Built& b) { Put16(b.bytes, record(b) + 12, 0); }, false,
       "block align of 0"},
      {"no bytes per second", [&](Built& b) { Put32(b.bytes, record(b) + 8, 0); }, false,
       "0 average bytes per second"},
      {"PCM all zero",
       [&](Built& b) {
         Put16(b.bytes, record(b), kFormatTagPcm);
         // Zeroes channels and block align, then rate and bytes per second. The reason names the
         // rate, the first in the order the timing test checks.
         for (uint32_t at : {2u, 12u}) Put16(b.bytes, record(b) + at, 0);
         for (uint32_t at : {4u, 8u}) Put32(b.bytes, record(b) + at, 0);
       },
       false, "sample rate of 0"},
      {"PCM with fewer bytes per second than samples", [&](Built& b) { pcm(b, 8000, 4000, 1, 8); },
       false, "no size"},
      {"PCM 8000 Hz 8-bit", [&](Built& b) { pcm(b, 8000, 8000, 1, 8); }, true, ""},
      {"PCM 22050 Hz 16-bit", [&](Built& b) { pcm(b, 22050, 44100, 2, 16); }, false,
       "not a whole number of 2-byte blocks"},
      {"PCM block align 0 before 0x20100",
       [&](Built& b) {
         pcm(b, 8000, 8000, 0, 8);
         // Even below 0x20100, where a PCM tag is timed as GSM, a zero block align is reported.
         Put32(b.bytes, kH + kVersionField, kVersionFormatBlock);
       },
       false, "block align of 0"},
      {"no sound at all leaves the format unread",
       [&](Built& b) { b = BuildMessage(video, Bytes(), kVersionCurrent); }, true, ""},
  };
  for (const CheckCase& row : rows) {
    SCOPED_TRACE(row.name);
    Built built = BuildMessage(video, gsm, kVersionCurrent);
    row.damage(built);
    const auto outcome = CheckMessage(built.bytes);
    // For accepted rows problem is empty, and finding an empty string matches at 0, so the next
    // check holds whatever the text.
    EXPECT_EQ(outcome.ok(), row.ok) << outcome.error().error().toStdString();
    EXPECT_NE(outcome.error().error().toStdString().find(row.problem), std::string::npos)
        << outcome.error().error().toStdString();
    // The reason must fit on a single line.
    EXPECT_EQ(outcome.error().error().toStdString().find('\n'), std::string::npos);
  }
}

}  // namespace
