// Reading a message into the player: the class check and centring, the reader that derives the
// class, damaged headers (every offset and length is checked before anything is read), the
// frame table and its seek points against ffprobe, and the first picture as a bitmap file
// against ffmpeg's own decoding.
#include "PlayerTestKit.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

#include "support/ToolRun.h"
#include "platform/LittleEndian.h"
#include "platform/WholeFile.h"

namespace {

// Builds message parts that carry a picture size and three video records from CyclingRecords, and
// nothing else, so no audio is present.
MessageParts VideoOnly(uint16_t w, uint16_t h) {
  MessageParts parts;
  parts.width = w;
  parts.height = h;
  parts.video = CyclingRecords(3);
  return parts;
}

// One row of the class table: the class set with SetFormat, the picture size written into the
// message, the code AnalysisFile is expected to return, and the expected draw offsets. For
// example, a 160x120 picture in a 176x144 class is centred at ((176-160)/2, (144-120)/2) = (8,
// 12). As the table expects, 1 accepts the picture and -1, -2, -4 and -3 each refuse it for a
// different mismatch.
struct ClassCase {
  int classW, classH;
  uint16_t w, h;
  int code;
  int drawX, drawY;
};

class ClassCheck : public testing::TestWithParam<ClassCase> {};

// Each player is fresh, so a refused picture must leave no video loaded at all. The draw offsets
// and picture width are only meaningful once the picture is accepted, so they are checked only
// then.
TEST_P(ClassCheck, CodeAndCentring) {
  const ClassCase& c = GetParam();
  VMPlayer player;
  player.SetFormat(c.classW, c.classH);
  EXPECT_EQ(player.AnalysisFile(BuildMessage(VideoOnly(c.w, c.h)), kHeaderOffset), c.code);
  EXPECT_EQ(VMPlayerProbe::HasVideo(player), c.code == 1);
  if (c.code == 1) {
    EXPECT_EQ(VMPlayerProbe::DrawX(player), c.drawX);
    EXPECT_EQ(VMPlayerProbe::DrawY(player), c.drawY);
    EXPECT_EQ(VMPlayerProbe::PictureWidth(player), c.w);
  }
}

// The 200x200 row centres a 100x50 picture at ((200-100)/2, (200-50)/2) = (50, 75).
INSTANTIATE_TEST_SUITE_P(
    Player, ClassCheck,
    testing::Values(
        ClassCase{176, 144, 176, 144, 1, 0, 0}, ClassCase{176, 144, 160, 120, 1, 8, 12},
        ClassCase{352, 288, 320, 240, 1, 16, 24}, ClassCase{640, 480, 640, 480, 1, 0, 0},
        ClassCase{176, 144, 352, 288, -1, 0, 0}, ClassCase{640, 480, 352, 288, -1, 0, 0},
        ClassCase{640, 480, 320, 240, -1, 0, 0}, ClassCase{352, 288, 176, 144, -2, 0, 0},
        ClassCase{640, 480, 160, 120, -2, 0, 0}, ClassCase{176, 144, 640, 480, -4, 0, 0},
        ClassCase{352, 288, 640, 480, -4, 0, 0}, ClassCase{176, 144, 200, 100, -3, 0, 0},
        ClassCase{176, 144, 0, 144, -3, 0, 0},
        // Any other class accepts every picture; a picture
        // larger than the class is drawn at the origin.
        ClassCase{200, 200, 100, 50, 1, 50, 75}, ClassCase{0, 0, 176, 144, 1, 0, 0}),
    [](const testing::TestParamInfo<ClassCase>& info) {
      // A case name such as "Class176x144_Picture160x120" is built from both sizes. No two rows
      // share both sizes, so every generated test name is unique, as gtest requires.
      const ClassCase& c = info.param;
      return "Class" + std::to_string(c.classW) + "x" + std::to_string(c.classH) + "_Picture" +
             std::to_string(c.w) + "x" + std::to_string(c.h);
    });

// The second message has a picture too large for the class. The -1 refusal must leave the first
// message in place, with width 176 still loaded, and Init must still start from it.
TEST(PlayerRead, RefusalByClassKeepsTheMessageLoadedBefore) {
  VMPlayer player;
  player.SetFormat(176, 144);
  ASSERT_EQ(player.AnalysisFile(BuildMessage(VideoOnly(176, 144)), kHeaderOffset), 1);
  EXPECT_EQ(player.AnalysisFile(BuildMessage(VideoOnly(352, 288)), kHeaderOffset), -1);
  EXPECT_TRUE(VMPlayerProbe::HasVideo(player));
  EXPECT_EQ(VMPlayerProbe::PictureWidth(player), 176);
  EXPECT_EQ(player.Init(&player), 1);
}

// Damaged headers: a field patched after assembling.
struct DamageCase {
  // Names the case in the test output.
  const char* name;
  // Patches the assembled message in place, so the header is corrupted after BuildMessage has set
  // every field.
  std::function<void(QByteArray&)> damage;
  int analysis;     // AnalysisFile in a 176x144 panel
  int analysisNew;  // AnalysisFileNew
};

class Damaged : public testing::TestWithParam<DamageCase> {};

// Four video records and 1300 bytes of audio give the message both a video block and an audio
// block, so both offsets and both lengths can be damaged.
TEST_P(Damaged, GivesItsResultAndLoadsNothing) {
  MessageParts parts;
  parts.video = CyclingRecords(4);
  parts.audio = GsmBytes(1300);
  QByteArray message = BuildMessage(parts);
  GetParam().damage(message);
  // The exact size matters: the reader must not look past it (ASan watches the heap copy).
  VMPlayer player;
  player.SetFormat(176, 144);
  EXPECT_EQ(player.AnalysisFile(message, kHeaderOffset), GetParam().analysis);
  // AnalysisFile reports success as 1 and AnalysisFileNew reports it as 0 (see Intact). The video
  // check therefore runs only when the reader reported something else.
  if (GetParam().analysis != 1) {
    EXPECT_FALSE(VMPlayerProbe::HasVideo(player));
  }
  // No SetFormat is called here, because AnalysisFileNew derives the class from the picture itself
  // (see DerivedClass).
  VMPlayer second;
  EXPECT_EQ(second.AnalysisFileNew(message, kHeaderOffset), GetParam().analysisNew);
  if (GetParam().analysisNew != 0) {
    EXPECT_FALSE(VMPlayerProbe::HasVideo(second));
  }
}

// Header fields are addressed as H plus a field offset, as the patches use them: width at H, video
// offset at H + 8, audio offset at H + 16, video length at H + 32, audio length at H + 40. For
// most damage, AnalysisFile expects -3 while AnalysisFileNew expects 1. A missing video offset or
// length gives -1 from both.
const size_t H = kHeaderOffset;
INSTANTIATE_TEST_SUITE_P(
    Player, Damaged,
    testing::Values(DamageCase{"Intact", [](QByteArray&) {}, 1, 0},
                    DamageCase{"VideoOffsetPastEnd",
                               [](QByteArray& m) { Put32(m, H + 8, 0xFFFFFFF0u); }, -3, 1},
                    DamageCase{"VideoLengthPastEnd",
                               [](QByteArray& m) { Put32(m, H + 32, 0x7FFFFFFFu); }, -3, 1},
                    DamageCase{"AudioOffsetPastEnd",
                               [](QByteArray& m) { Put32(m, H + 16, 0xFFFFFFFFu); }, -3, 1},
                    DamageCase{"AudioLengthPastEnd",
                               [](QByteArray& m) { Put32(m, H + 40, 0x7FFFFFF0u); }, -3, 1},
                    DamageCase{"AudioLengthNegative",
                               [](QByteArray& m) { Put32(m, H + 40, 0xFFFFFF00u); }, -3, 1},
                    DamageCase{"FormatBlockSizeHuge",
                               [](QByteArray& m) {
                                 // The format block size field sits 24 bytes before the end of the
                                 // assembled message, not at a fixed header offset.
                                 Put32(m, static_cast<size_t>(m.size()) - 24, 0xFFFFFFFFu);
                               },
                               -3, 1},
                    DamageCase{"NoVideoOffset", [](QByteArray& m) { Put32(m, H + 8, 0); }, -1, -1},
                    DamageCase{"NoVideoLength", [](QByteArray& m) { Put32(m, H + 32, 0); }, -1, -1},
                    DamageCase{"WidthZero", [](QByteArray& m) { Put16(m, H, 0); }, -3, 1},
                    DamageCase{"HeaderCutShort", [](QByteArray& m) { m.truncate(H + 40); }, -3, 1},
                    DamageCase{"WidthCutShort", [](QByteArray& m) { m.truncate(H + 1); }, -3, -3}),
    [](const testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

// Five header offsets are tried: two negative values, the message size, one byte before the end
// (too little for a header), and INT_MAX. Both readers must return -3 for each one without reading
// outside the array.
TEST(PlayerRead, HeaderOffsetOutsideTheMessage) {
  const QByteArray message = BuildMessage(VideoOnly(176, 144));
  VMPlayer player;
  player.SetFormat(176, 144);
  for (int h : {-1, -68, static_cast<int>(message.size()), static_cast<int>(message.size()) - 1,
                0x7FFFFFFF}) {
    EXPECT_EQ(player.AnalysisFile(message, h), -3) << h;
    EXPECT_EQ(player.AnalysisFileNew(message, h), -3) << h;
  }
}

// A picture size paired with the class AnalysisFileNew is expected to derive from it. 160x120 is
// placed in 176x144 and 320x240 in 352x288, while the other sizes keep their own size as the
// class.
struct DerivedCase {
  uint16_t w, h;
  int classW, classH;
};

class DerivedClass : public testing::TestWithParam<DerivedCase> {};

TEST_P(DerivedClass, FromThePicture) {
  const DerivedCase& c = GetParam();
  VMPlayer player;
  // A 640x480 class is set first, so the check proves the new reader replaces it with the derived
  // class.
  player.SetFormat(640, 480);
  EXPECT_EQ(player.AnalysisFileNew(BuildMessage(VideoOnly(c.w, c.h)), kHeaderOffset), 0);
  EXPECT_EQ(VMPlayerProbe::ClassWidth(player), c.classW);
  EXPECT_EQ(VMPlayerProbe::ClassHeight(player), c.classH);
  // Integer centring, for example (176-160)/2 = 8 and (144-120)/2 = 12. When the class equals the
  // picture, both offsets are 0.
  EXPECT_EQ(VMPlayerProbe::DrawX(player), (c.classW - c.w) / 2);
  EXPECT_EQ(VMPlayerProbe::DrawY(player), (c.classH - c.h) / 2);
  EXPECT_FALSE(VMPlayerProbe::HasAudio(player));
}

INSTANTIATE_TEST_SUITE_P(
    Player, DerivedClass,
    testing::Values(DerivedCase{176, 144, 176, 144}, DerivedCase{160, 120, 176, 144},
                    DerivedCase{320, 240, 352, 288}, DerivedCase{352, 288, 352, 288},
                    DerivedCase{640, 480, 640, 480}, DerivedCase{368, 240, 368, 240},
                    DerivedCase{100, 200, 100, 200}),
    [](const testing::TestParamInfo<DerivedCase>& info) {
      return "Picture" + std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
    });

// 650 bytes of audio are expected to yield a 20-byte format block and 5 audio blocks, with
// AudioLength equal to the 650 bytes supplied.
TEST(PlayerRead, NewReaderTellsWhetherThereIsSound) {
  MessageParts parts;
  parts.video = CyclingRecords(2);
  parts.audio = GsmBytes(650);
  VMPlayer player;
  EXPECT_EQ(player.AnalysisFileNew(BuildMessage(parts), kHeaderOffset), 0);
  EXPECT_TRUE(VMPlayerProbe::HasAudio(player));
  EXPECT_EQ(VMPlayerProbe::FormatBlockSize(player), 20u);
  EXPECT_EQ(VMPlayerProbe::AudioBlockCount(player), 5);
  EXPECT_EQ(player.AudioLength, 650);
}

// The caller may change or free its stream after loading, whether its array owns the bytes or
// only borrows them (raw data: the player keeps a copy then).
TEST(PlayerRead, CallerMayChangeItsStreamAfterLoading) {
  // Both kinds of caller array are checked. A borrowed array points straight into `buffer`, so
  // clearing and freeing `buffer` destroys the bytes the player was given.
  for (const bool borrowed : {false, true}) {
    SCOPED_TRACE(borrowed ? "borrowed bytes" : "owned bytes");
    const QByteArray built = BuildMessage(VideoOnly(176, 144));
    auto buffer = std::make_unique<char[]>(static_cast<size_t>(built.size()));
    std::copy(built.begin(), built.end(), buffer.get());
    // Owned: an array of its own, sharing nothing with `built`.
    QByteArray message = borrowed ? QByteArray::fromRawData(buffer.get(), built.size())
                                  : QByteArray(built.constData(), built.size());
    VMPlayer player;
    player.SetFormat(176, 144);
    ASSERT_EQ(player.AnalysisFile(message, kHeaderOffset), 1);
    // Only the owned array is cleared through `message`. The borrowed one is wiped through
    // `buffer` on the next line.
    if (!borrowed) message.fill('\0');
    std::fill(buffer.get(), buffer.get() + built.size(), '\0');
    // After this, a borrowed array points at freed memory. Init can only succeed if the player
    // read from its own copy.
    buffer.reset();
    message = QByteArray();
    // The three records from VideoOnly must still be found after the caller's bytes are gone.
    ASSERT_EQ(player.Init(&player), 1);
    EXPECT_EQ(player.FrameCount, 3);
    EXPECT_NE(VMPlayerProbe::CurrentBits(player), nullptr);
  }
}

// A message mapped from its file is played from the mapping itself (no copy of its bytes), which
// the player keeps after the caller lets go and the file is deleted.
TEST(PlayerRead, PlaysAMappedMessageFromTheMappingAfterTheCallerLetsGo) {
  QTemporaryDir dir;
  const QString path = dir.filePath("_m.exe");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  const QByteArray message = BuildMessage(VideoOnly(176, 144));
  ASSERT_EQ(file.write(message), message.size());
  file.close();
  // The mapping is shared: the test and the player each hold a reference, and the mapping lives
  // until both let go.
  std::shared_ptr<const QByteArray> mapped = platform::MapWholeFile(path);
  ASSERT_TRUE(mapped);
  // Removing the file while it is mapped shows that playback needs only the mapping, not the file
  // on disk.
  ASSERT_TRUE(QFile::remove(path));
  const auto* begin = reinterpret_cast<const uint8_t*>(mapped->constData());
  const auto* end = begin + mapped->size();

  VMPlayer player;
  player.SetFormat(176, 144);
  ASSERT_EQ(player.AnalysisFile(mapped, kHeaderOffset), 1);
  const uint8_t* video = VMPlayerProbe::VideoData(player);
  // A video pointer inside the mapping's range shows the player reads the mapped bytes directly
  // rather than a copy.
  EXPECT_TRUE(video >= begin && video < end);
  // Only the player's reference is left after this. Init below proves that reference keeps the
  // mapping alive.
  mapped.reset();
  ASSERT_EQ(player.Init(&player), 1);
  EXPECT_EQ(player.FrameCount, 3);
  EXPECT_NE(VMPlayerProbe::CurrentBits(player), nullptr);
}

// As the test expects, OpenFile with the flag false returns AnalysisFile's acceptance or class
// refusal minus one, and -2 for a missing or unreadable file. With the flag true, it returns 0 and
// 1, the values AnalysisFileNew gives in the Damaged table for an intact header and a past-end
// length.
TEST(PlayerRead, OpenFileResults) {
  QTemporaryDir dir;
  const QString path = dir.filePath("m.exe");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(BuildMessage(VideoOnly(176, 144)));
  file.close();
  VMPlayer player;
  player.SetFormat(176, 144);
  EXPECT_EQ(player.OpenFile(path, false, kHeaderOffset), 0);  // 1 - 1
  EXPECT_EQ(player.OpenFile(path, true, kHeaderOffset), 0);
  player.SetFormat(352, 288);
  EXPECT_EQ(player.OpenFile(path, false, kHeaderOffset), -3);  // -2 - 1
  EXPECT_EQ(player.OpenFile(dir.filePath("missing.exe"), false, kHeaderOffset), -2);
  EXPECT_EQ(player.OpenFile(dir.filePath("missing.exe"), true, kHeaderOffset), -2);
  // Data that cannot be read after the class check: a file that cannot be read.
  QByteArray damaged = BuildMessage(VideoOnly(176, 144));
  // The same patch as the VideoLengthPastEnd case: the video length at H + 32 runs past the end of
  // the file.
  Put32(damaged, kHeaderOffset + 32, 0x7FFFFFFF);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(damaged);
  file.close();
  player.SetFormat(176, 144);
  EXPECT_EQ(player.OpenFile(path, false, kHeaderOffset), -2);
  EXPECT_EQ(player.OpenFile(path, true, kHeaderOffset), 1);
}

// ---- the frame table ---------------------------------------------------------------------------

QStringList FfprobePictureTypes(const QString& stream) {
  const corvana::test::ToolRun probe = corvana::test::runTool(
      "ffprobe",
      {"-v", "error", "-f", "h263", "-show_entries", "frame=pict_type", "-of", "csv=p=0", stream});
  return probe.outText().split('\n', Qt::SkipEmptyParts);
}

// The pictures are concatenated into a bare H.263 file for ffprobe, and the same number of cycling
// records goes into the message. The frame table's entry i is then compared with ffprobe's picture
// i.
TEST(PlayerFrames, SeekPointsAgreeWithFfprobe) {
  const auto& pictures = FfmpegPictures();
  QTemporaryDir dir;
  QFile stream(dir.filePath("s.h263"));
  ASSERT_TRUE(stream.open(QIODevice::WriteOnly));
  for (const Bytes& p : pictures)
    stream.write(reinterpret_cast<const char*>(p.data()), static_cast<qint64>(p.size()));
  stream.close();
  const QStringList types = FfprobePictureTypes(stream.fileName());
  ASSERT_EQ(types.size(), static_cast<qsizetype>(pictures.size()));

  MessageParts parts;
  parts.video = CyclingRecords(static_cast<int>(pictures.size()));
  VMPlayer player;
  player.SetFormat(176, 144);
  ASSERT_EQ(player.AnalysisFile(BuildMessage(parts), kHeaderOffset), 1);
  ASSERT_EQ(player.Init(&player), 1);
  ASSERT_EQ(player.FrameCount, static_cast<int>(pictures.size()));
  const auto& frames = VMPlayerProbe::Frames(player);
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i].NeedsPrevious == 0, types[static_cast<qsizetype>(i)].trimmed() == "I") << i;
    // Times step at 15 frames a second in whole milliseconds, truncated. For example, frame 4 is
    // 4000/15 = 266.
    EXPECT_EQ(frames[i].Time, i * 1000 / 15);
    EXPECT_EQ(frames[i].Length, pictures[i].size());
    // VideoOnly-style parts carry no audio, so no frame points at an audio block.
    EXPECT_EQ(frames[i].AudioBlock, -1);
  }
  EXPECT_EQ(VMPlayerProbe::LastFrameTime(player), frames.back().Time);
  EXPECT_EQ(player.VideoFrameIndex(), 0);
  EXPECT_NE(VMPlayerProbe::CurrentBits(player), nullptr);
  // 176 * 3 * 144 = 76032 bytes, three bytes for each pixel of the 176x144 picture.
  EXPECT_EQ(VMPlayerProbe::CurrentBitsSize(player), size_t{176 * 3} * 144);
}

struct RecordCase {
  const char* name;
  uint32_t version;
  bool longLengths;
  std::function<void(Bytes&)> damage;
  // Zero means the layout leaves nothing playable and Init returns -2. Otherwise it is the count
  // of whole records Init must find.
  int frames;  // records played; 0: Init refuses with -2
};

class RecordLayouts : public testing::TestWithParam<RecordCase> {};

TEST_P(RecordLayouts, WholeRecordsArePlayed) {
  const RecordCase& c = GetParam();
  MessageParts parts;
  parts.version = c.version;
  // `longLengths` selects the record layout that goes with the version set above.
  parts.video = CyclingRecords(6, c.longLengths);
  c.damage(parts.video);
  VMPlayer player;
  player.SetFormat(176, 144);
  ASSERT_EQ(player.AnalysisFile(BuildMessage(parts), kHeaderOffset), 1);
  const int result = player.Init(&player);
  if (c.frames == 0) {
    EXPECT_EQ(result, -2);
    return;
  }
  EXPECT_EQ(result, 1);
  EXPECT_EQ(player.FrameCount, c.frames);
}

// The first three rows show that both layouts and version 0 play all six records. The damaged rows
// stop at the first zero length, drop an incomplete last record, or refuse when the first length
// cannot describe a record: too large, smaller than its own four-byte field, or zero.
INSTANTIATE_TEST_SUITE_P(
    Player, RecordLayouts,
    testing::Values(RecordCase{"Long", 0x20200, true, [](Bytes&) {}, 6},
                    RecordCase{"Short", 0x20100, false, [](Bytes&) {}, 6},
                    RecordCase{"ShortVersion0", 0, false, [](Bytes&) {}, 6},
                    RecordCase{"EndsAtZeroLength", 0x20200, true,
                               [](Bytes& v) {
                                 // The first four bytes, read little-endian, give the first
                                 // record's length. Zeroing four bytes at that offset clears the
                                 // next record's length, so only one record is played.
                                 const uint32_t first = platform::GetLe32(v.data());
                                 v[first] = v[first + 1] = v[first + 2] = v[first + 3] = 0;
                               },
                               1},
                    RecordCase{"LastRecordCut", 0x20200, true,
                               [](Bytes& v) { v.resize(v.size() - 1); }, 5},
                    RecordCase{"FirstLengthHuge", 0x20200, true, [](Bytes& v) { v[3] = 0x7F; }, 0},
                    RecordCase{"FirstLengthBelowHead", 0x20200, true,
                               [](Bytes& v) { v[0] = 3, v[1] = v[2] = v[3] = 0; }, 0},
                    RecordCase{"OnlyZeros", 0x20200, true,
                               [](Bytes& v) { std::fill(v.begin(), v.end(), 0); }, 0}),
    [](const testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.name); });

// Init and InitExePlayer both return -2 while no message is loaded. Once video is loaded,
// InitExePlayer returns 0.
TEST(PlayerFrames, InitWithoutVideoOrDrawing) {
  VMPlayer player;
  EXPECT_EQ(player.Init(&player), -2);
  EXPECT_EQ(player.InitExePlayer(), -2);
  player.SetFormat(176, 144);
  ASSERT_EQ(player.AnalysisFile(BuildMessage(VideoOnly(176, 144)), kHeaderOffset), 1);
  EXPECT_EQ(player.InitExePlayer(), 0);
}

// ---- the first picture as a bitmap
// ---------------------------------------------------------------

TEST(PlayerFirstFrame, MatchesFfmpegDecoding) {
  QTemporaryDir dir;
  const QString bmp = dir.filePath("first.bmp");
  VMPlayer player;
  ASSERT_TRUE(player.DecompressFirstFrame(QString(CORVANA_TEST_DATA) + "/message/video16.dat", bmp,
                                          176, 144));
  const QImage ours(bmp);
  ASSERT_FALSE(ours.isNull());
  EXPECT_EQ(ours.size(), QSize(176, 144));

  // ffmpeg decodes the same first picture.
  const Bytes& first = FfmpegPictures().front();
  QFile stream(dir.filePath("first.h263"));
  ASSERT_TRUE(stream.open(QIODevice::WriteOnly));
  stream.write(reinterpret_cast<const char*>(first.data()), static_cast<qint64>(first.size()));
  stream.close();
  const QString reference = dir.filePath("ffmpeg.bmp");
  const corvana::test::ToolRun ffmpeg = corvana::test::runTool(
      "ffmpeg", {"-nostdin", "-v", "error", "-f", "h263", "-i", stream.fileName(), "-frames:v", "1",
                 "-pix_fmt", "bgr24", reference});
  // `started` only shows ffmpeg ran. A failed decode shows up as a null image in the check below.
  ASSERT_TRUE(ffmpeg.started) << ffmpeg.err;
  const QImage theirs(reference);
  ASSERT_FALSE(theirs.isNull());
  EXPECT_EQ(ours.convertToFormat(QImage::Format_RGB888),
            theirs.convertToFormat(QImage::Format_RGB888));
}

TEST(PlayerFirstFrame, RefusesWhatItCannotRead) {
  QTemporaryDir dir;
  VMPlayer player;
  const QString bmp = dir.filePath("x.bmp");
  EXPECT_FALSE(player.DecompressFirstFrame(dir.filePath("missing.dat"), bmp, 176, 144));
  // Each call rewrites the same file, truncating it first. The QFile closes when the lambda
  // returns, so the bytes are on disk before DecompressFirstFrame reads them.
  const auto write = [&](const QByteArray& bytes) {
    QFile f(dir.filePath("v.dat"));
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
    return f.fileName();
  };
  // The byte arrays are given explicit lengths because they contain zero bytes, which would
  // otherwise end the string early.
  EXPECT_FALSE(player.DecompressFirstFrame(write(QByteArray("\x10\x00", 2)), bmp, 176, 144));
  // A length past the end of the file.
  EXPECT_FALSE(player.DecompressFirstFrame(write(QByteArray("\xFF\x7F\x08\x00\0\0\0\0abc", 11)),
                                           bmp, 176, 144));
  // Bytes that are no picture.
  EXPECT_FALSE(player.DecompressFirstFrame(
      write(QByteArray("\x10\x00\x08\x00\0\0\0\0abcdefgh", 16)), bmp, 176, 144));
  // None of the refused inputs may leave a partial bitmap behind.
  EXPECT_FALSE(QFile::exists(bmp));
}

}  // namespace
