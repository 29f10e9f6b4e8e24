// Reading messages: the class check of the picture size, damaged headers (nothing changes on a
// read failure), and the frame records in the layout of the header's version.
#include "OldPlayerTestKit.h"
#include "platform/LittleEndian.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "support/TestName.h"

namespace player {
namespace {

using platform::AppendLe16;
using platform::AppendLe32;

// An older record: 16-bit length, the picture offset field `pictureAt` (with `fill`, filler bytes
// between the head and the picture put it there), `length` overriding the true length when
// non-zero.
void Record16(Bytes& out, const Bytes& picture, uint32_t time, uint16_t pictureAt = 8,
              uint16_t length = 0, bool fill = true) {
  // The filler bytes move the picture to where the offset field says. For example, pictureAt 12
  // gives 4 bytes of 0xEE after the 8-byte head (length, offset, time). An offset of 8 or less
  // adds no filler, so the picture still starts at 8 whatever the field claims.
  const size_t filler = fill && pictureAt > 8 ? pictureAt - 8 : 0;
  // The true length counts the 8-byte head, the filler and the picture. The 16-bit cast keeps only
  // the low bits, which is why larger pictures need the 32-bit layout.
  AppendLe16(out, length != 0 ? length : static_cast<uint16_t>(8 + filler + picture.size()));
  AppendLe16(out, pictureAt);
  AppendLe32(out, time);
  out.insert(out.end(), filler, 0xEE);
  out.insert(out.end(), picture.begin(), picture.end());
}

// A current record has no picture offset field: a 32-bit length and a 32-bit time, with the
// picture always starting right after this 8-byte head.
void Record32(Bytes& out, const Bytes& picture, uint32_t time, uint32_t length = 0) {
  AppendLe32(out, length != 0 ? length : static_cast<uint32_t>(8 + picture.size()));
  AppendLe32(out, time);
  out.insert(out.end(), picture.begin(), picture.end());
}

// The test pictures are used in turn: k wraps modulo their count, so any number of records can be
// built from them.
const Bytes& Picture(int k) {
  return FfmpegPictures()[static_cast<size_t>(k) % FfmpegPictures().size()];
}
// Frames are 15 per second, truncated to whole ms: frame 1 is at 66 ms and frame 14 at 933 ms.
uint32_t TimeOf(int k) { return static_cast<uint32_t>(k * 1000 / 15); }

// ---- the class check ----------------------------------------------------------------------------

struct SizeCase {
  // The class is the size given to SetFormat, the width and height are what the message header
  // claims, and the code is what AnalysisFile must return.
  const char* name;
  int classWidth, classHeight;
  uint16_t width, height;
  int code;
};

class SizeTable : public testing::TestWithParam<SizeCase> {};

// A first valid message is loaded so that a refused second one can be compared against it.
TEST_P(SizeTable, GivesTheCodeAndARefusalChangesNothing) {
  const SizeCase& c = GetParam();
  OldPlayRig rig;
  // A message loaded before: a refusal must leave it as it was.
  MessageParts before;
  before.width = static_cast<uint16_t>(c.classWidth);
  before.height = static_cast<uint16_t>(c.classHeight);
  before.video = CyclingRecords(5);
  rig.player->SetFormat(c.classWidth, c.classHeight);
  ASSERT_EQ(rig.player->AnalysisFile(BuildMessage(before), kHeaderOffset), 1);

  MessageParts parts;
  parts.width = c.width;
  parts.height = c.height;
  parts.video = CyclingRecords(15);
  parts.audio = GsmBytes(650);
  EXPECT_EQ(rig.player->AnalysisFile(BuildMessage(parts), kHeaderOffset), c.code);
  // Only code 1 replaces the video, with 15 records instead of 5. Every other code keeps the
  // 5-record stream byte for byte.
  EXPECT_EQ(MyPlayerProbe::VideoBytes(*rig.player),
            c.code == 1 ? parts.video.size() : before.video.size());
  // The earlier message sets no sound, so a refused load must show zero sound bytes, not the 650
  // the second message carries.
  EXPECT_EQ(MyPlayerProbe::AudioBytes(*rig.player), c.code == 1 ? parts.audio.size() : 0u);
}

// In the 176x144 class, 176x144 and 160x120 load, 352x288 and 320x240 give -1, and other sizes
// give -3. In the 352x288 class, the two big sizes load, the two small ones give -2, and others
// give -3. The 640x480 class accepts every size listed, even 123x45.
INSTANTIATE_TEST_SUITE_P(
    OldPlayer, SizeTable,
    testing::Values(
        SizeCase{"Small_Small", 176, 144, 176, 144, 1},
        SizeCase{"Small_Qqvga", 176, 144, 160, 120, 1},
        SizeCase{"Small_Cif", 176, 144, 352, 288, -1},
        SizeCase{"Small_Qvga", 176, 144, 320, 240, -1},
        SizeCase{"Small_Vga", 176, 144, 640, 480, -3},
        SizeCase{"Small_Odd", 176, 144, 200, 100, -3}, SizeCase{"Small_Zero", 176, 144, 0, 0, -3},
        SizeCase{"Big_Big", 352, 288, 352, 288, 1}, SizeCase{"Big_Qvga", 352, 288, 320, 240, 1},
        SizeCase{"Big_Qcif", 352, 288, 176, 144, -2}, SizeCase{"Big_Qqvga", 352, 288, 160, 120, -2},
        SizeCase{"Big_Vga", 352, 288, 640, 480, -3}, SizeCase{"Big_Odd", 352, 288, 352, 289, -3},
        SizeCase{"Vga_Vga", 640, 480, 640, 480, 1}, SizeCase{"Vga_Qcif", 640, 480, 176, 144, 1},
        SizeCase{"Vga_Cif", 640, 480, 352, 288, 1}, SizeCase{"Vga_Odd", 640, 480, 123, 45, 1}),
    [](const testing::TestParamInfo<SizeCase>& info) {
      return corvana::test::testName(info.param.name);
    });

// ---- damaged headers --------------------------------------------------------------------------

struct DamageCase {
  const char* name;
  std::function<void(QByteArray&)> damage;
  int code;
  bool keepsSound;  // for code 1: the sound is loaded
};

// The damages patch 32-bit fields at these distances from the header start: 8 for the video
// offset, 16 for the sound offset, 32 for the video length and 40 for the sound length.
constexpr size_t H = kHeaderOffset;

class DamagedHeaders : public testing::TestWithParam<DamageCase> {};

// The earlier message is made recognisable: version 1, 4 older-layout records and 130 sound bytes.
// This shows which outcome left what behind.
TEST_P(DamagedHeaders, ReadFailuresChangeNothing) {
  const DamageCase& c = GetParam();
  OldPlayRig rig;
  rig.player->SetFormat(176, 144);
  MessageParts before;
  before.version = 1;
  before.video = CyclingRecords(4, false);
  before.audio = GsmBytes(130);
  ASSERT_EQ(rig.player->AnalysisFile(BuildMessage(before), kHeaderOffset), 1);

  MessageParts parts;
  parts.video = CyclingRecords(15);
  parts.audio = GsmBytes(1300);
  QByteArray message = BuildMessage(parts);
  c.damage(message);
  const int code = rig.player->AnalysisFile(message, kHeaderOffset);
  EXPECT_EQ(code, c.code);
  // Code -3 is a read failure, so everything from the earlier message must still be there and
  // still prepare to its 4 frames.
  if (code == -3) {
    EXPECT_EQ(MyPlayerProbe::VideoBytes(*rig.player), before.video.size());
    EXPECT_EQ(MyPlayerProbe::AudioBytes(*rig.player), before.audio.size());
    EXPECT_EQ(MyPlayerProbe::Version(*rig.player), 1u);
    EXPECT_EQ(rig.player->Init(rig.player.get()), 0);
    EXPECT_EQ(rig.player->frameCount(), 4);
  } else if (code == -1) {
    EXPECT_EQ(MyPlayerProbe::VideoBytes(*rig.player), 0u);
    EXPECT_EQ(rig.player->Init(rig.player.get()), -2);
  } else {
    EXPECT_EQ(MyPlayerProbe::AudioBytes(*rig.player), c.keepsSound ? parts.audio.size() : 0u);
    EXPECT_EQ(rig.player->SoundMode(), c.keepsSound);
    EXPECT_EQ(rig.player->Init(rig.player.get()), 0);
    EXPECT_EQ(rig.player->frameCount(), 15);
  }
}

// A missing sound offset or sound length still loads, just without sound. A missing video offset
// or video length gives -1. Truncations and any offset or length reaching past the message end
// give -3.
INSTANTIATE_TEST_SUITE_P(
    OldPlayer, DamagedHeaders,
    testing::Values(
        DamageCase{"Intact", [](QByteArray&) {}, 1, true},
        DamageCase{"CutBeforeHeight", [](QByteArray& m) { m.truncate(H + 3); }, -3, false},
        DamageCase{"CutInsideOffsets", [](QByteArray& m) { m.truncate(H + 20); }, -3, false},
        DamageCase{"CutBeforeVersion", [](QByteArray& m) { m.truncate(H + 58); }, -3, false},
        DamageCase{"VideoPastTheEnd",
                   [](QByteArray& m) { Put32(m, H + 32, static_cast<uint32_t>(m.size())); }, -3,
                   false},
        DamageCase{"VideoOffsetPastTheEnd",
                   [](QByteArray& m) { Put32(m, H + 8, static_cast<uint32_t>(m.size()) + 1); }, -3,
                   false},
        DamageCase{"SoundPastTheEnd", [](QByteArray& m) { Put32(m, H + 40, 0x7FFFFFF0u); }, -3,
                   false},
        DamageCase{"SoundOffsetPastTheEnd", [](QByteArray& m) { Put32(m, H + 16, 0xFFFFFFF0u); },
                   -3, false},
        DamageCase{"NegativeSoundLength",
                   [](QByteArray& m) { Put32(m, H + 40, static_cast<uint32_t>(-130)); }, -3, false},
        DamageCase{"NoVideoOffset", [](QByteArray& m) { Put32(m, H + 8, 0); }, -1, false},
        DamageCase{"NoVideoLength", [](QByteArray& m) { Put32(m, H + 32, 0); }, -1, false},
        DamageCase{"NoSoundLength", [](QByteArray& m) { Put32(m, H + 40, 0); }, 1, false},
        DamageCase{"NoSoundOffset", [](QByteArray& m) { Put32(m, H + 16, 0); }, 1, false}),
    [](const testing::TestParamInfo<DamageCase>& info) {
      return corvana::test::testName(info.param.name);
    });

// With no earlier message, the unreadable load must leave zero video bytes.
TEST(OldPlayerRead, NegativeHeaderOffsetIsUnreadable) {
  OldPlayRig rig;
  rig.player->SetFormat(176, 144);
  MessageParts parts;
  parts.video = CyclingRecords(3);
  EXPECT_EQ(rig.player->AnalysisFile(BuildMessage(parts), -1), -3);
  EXPECT_EQ(MyPlayerProbe::VideoBytes(*rig.player), 0u);
}

// ---- frame records by version ------------------------------------------------------------------

struct LayoutCase {
  const char* name;
  uint32_t version;
  std::function<Bytes()> video;
  int init;          // Init's result
  int frames;        // frames in the table when prepared
  uint16_t firstAt;  // where frame 0's picture starts in its record
};

class RecordLayouts : public testing::TestWithParam<LayoutCase> {};

// The video is read in the record layout chosen by the header's version. Each frame's time, length
// and bytes are checked against the picture and time it was built from.
TEST_P(RecordLayouts, TakeEachPictureWhereItsRecordSays) {
  const LayoutCase& c = GetParam();
  OldPlayRig rig;
  MessageParts parts;
  parts.version = c.version;
  parts.video = c.video();
  rig.player->SetFormat(176, 144);
  ASSERT_EQ(rig.player->AnalysisFile(BuildMessage(parts), kHeaderOffset), 1);
  EXPECT_EQ(MyPlayerProbe::Version(*rig.player), c.version);
  ASSERT_EQ(rig.player->Init(rig.player.get()), c.init);
  // When Init refuses, the table is not checked, and Play must refuse as well.
  if (c.init != 0) {
    EXPECT_FALSE(rig.player->Play());
    return;
  }
  const auto& frames = MyPlayerProbe::Frames(*rig.player);
  ASSERT_EQ(rig.player->frameCount(), c.frames);
  ASSERT_EQ(frames.size(), static_cast<size_t>(c.frames));
  for (int k = 0; k < c.frames; ++k) {
    const Bytes& picture = Picture(k);
    EXPECT_EQ(frames[static_cast<size_t>(k)].Time, TimeOf(k)) << "frame " << k;
    ASSERT_EQ(frames[static_cast<size_t>(k)].Length, picture.size()) << "frame " << k;
    EXPECT_EQ(std::memcmp(frames[static_cast<size_t>(k)].Data, picture.data(), picture.size()), 0)
        << "frame " << k;
  }
  // The distance from the start of the video to frame 0's bytes shows which offset was used: the
  // 8-byte head, or the picture offset field, as in PictureAt12.
  EXPECT_EQ(frames[0].Data - MyPlayerProbe::VideoStart(*rig.player), c.firstAt);
  // Frame 0 is decoded and ready to be painted.
  EXPECT_NE(MyPlayerProbe::CurrentBits(*rig.player), nullptr);
}

// Builds one video stream by letting record append record k for each k from 0 up to count, in
// order.
Bytes Older(int count, std::function<void(Bytes&, int)> record) {
  Bytes out;
  for (int k = 0; k < count; ++k) record(out, k);
  return out;
}

// Versions 0, 1 and 0x20100 use the 16-bit records, while 0x20200 and 0x30000 use the 32-bit ones.
// A bad record ends the walk, keeping the frames before it: a bad record 3 leaves 3 frames. If
// record 0 is bad, no frames remain and Init gives -2.
INSTANTIATE_TEST_SUITE_P(
    OldPlayer, RecordLayouts,
    testing::Values(
        LayoutCase{"Current32Bit", 0x20200, [] { return CyclingRecords(15); }, 0, 15, 8},
        LayoutCase{"Later32Bit", 0x30000, [] { return CyclingRecords(6); }, 0, 6, 8},
        LayoutCase{"Version0_16Bit", 0, [] { return CyclingRecords(15, false); }, 0, 15, 8},
        LayoutCase{"Version1_16Bit", 1, [] { return CyclingRecords(15, false); }, 0, 15, 8},
        LayoutCase{"Version20100_16Bit", 0x20100, [] { return CyclingRecords(15, false); }, 0, 15,
                   8},
        LayoutCase{"PictureAt12", 1,
                   [] {
                     return Older(
                         15, [](Bytes& out, int k) { Record16(out, Picture(k), TimeOf(k), 12); });
                   },
                   0, 15, 12},
        LayoutCase{"PictureInsideTheHeadEndsTheWalk", 1,
                   [] {
                     return Older(6, [](Bytes& out, int k) {
                       // Record 3 claims its picture starts at 4, inside its own 8-byte head. No
                       // filler is added for an offset under 8.
                       Record16(out, Picture(k), TimeOf(k), k == 3 ? 4 : 8);
                     });
                   },
                   0, 3, 8},
        LayoutCase{"PicturePastTheRecordEndsTheWalk", 1,
                   [] {
                     return Older(6, [](Bytes& out, int k) {
                       // The offset is set one byte past the record's own end. Fill is off so that
                       // no filler is added to make the record long enough.
                       const uint16_t length = static_cast<uint16_t>(8 + Picture(k).size());
                       Record16(out, Picture(k), TimeOf(k),
                                k == 2 ? static_cast<uint16_t>(length + 1) : 8, 0, false);
                     });
                   },
                   0, 2, 8},
        LayoutCase{"Overlong16BitEndsTheWalk", 1,
                   [] {
                     return Older(6, [](Bytes& out, int k) {
                       // The last record, number 5, claims 0xFFF0 bytes. The expected count of 5
                       // shows this must not be taken as a frame.
                       Record16(out, Picture(k), TimeOf(k), 8, k == 5 ? 0xFFF0 : 0);
                     });
                   },
                   0, 5, 8},
        LayoutCase{"Overlong32BitEndsTheWalk", 0x20200,
                   [] {
                     return Older(6, [](Bytes& out, int k) {
                       Record32(out, Picture(k), TimeOf(k), k == 4 ? 0x00100000u : 0);
                     });
                   },
                   0, 4, 8},
        LayoutCase{"TooShortEndsTheWalk", 0x20200,
                   [] {
                     return Older(6, [](Bytes& out, int k) {
                       // A length of 5 is shorter than the 8-byte head, so record 1 cannot hold a
                       // picture and the walk keeps only frame 0.
                       Record32(out, Picture(k), TimeOf(k), k == 1 ? 5 : 0);
                     });
                   },
                   0, 1, 8},
        LayoutCase{"FirstLengthZero", 0x20200,
                   [] {
                     return Older(3, [](Bytes& out, int k) {
                       Record32(out, Picture(k), TimeOf(k));
                       // Zeroing the first 4 bytes makes record 0's 32-bit length zero. At k == 0
                       // the stream holds only that record.
                       if (k == 0) std::fill_n(out.begin(), 4, 0);
                     });
                   },
                   -2, 0, 8},
        LayoutCase{"FirstLengthZero16Bit", 1,
                   [] {
                     return Older(3, [](Bytes& out, int k) {
                       Record16(out, Picture(k), TimeOf(k));
                       // In the older layout the length is the first 2 bytes, so these are what is
                       // zeroed.
                       if (k == 0) std::fill_n(out.begin(), 2, 0);
                     });
                   },
                   -2, 0, 8},
        LayoutCase{"FirstTooShort", 0x20200,
                   [] {
                     return Older(2, [](Bytes& out, int k) {
                       // With a first length of 3, not even record 0 fits its head, so Init fails
                       // with -2.
                       Record32(out, Picture(k), TimeOf(k), k == 0 ? 3 : 0);
                     });
                   },
                   -2, 0, 8}),
    [](const testing::TestParamInfo<LayoutCase>& info) {
      return corvana::test::testName(info.param.name);
    });

// A picture of 64 KiB or more needs the 32-bit length: read in the older layout its record
// would be cut short.
TEST(OldPlayerRead, PictureOf64KiBAndMoreIsReadWhole) {
  OldPlayRig rig;
  Bytes big = Picture(0);
  // The zero padding makes the record 70008 bytes long, more than 16 bits can hold.
  big.resize(70000, 0);
  MessageParts parts;
  parts.version = 0x20200;
  Record32(parts.video, big, 0);
  Record32(parts.video, Picture(1), 100);
  rig.player->SetFormat(176, 144);
  ASSERT_EQ(rig.player->AnalysisFile(BuildMessage(parts), kHeaderOffset), 1);
  ASSERT_EQ(rig.player->Init(rig.player.get()), 0);
  const auto& frames = MyPlayerProbe::Frames(*rig.player);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].Length, 70000u);
  // Frame 1's time shows the walk stepped over the whole 70008-byte record 0 to reach record 1.
  EXPECT_EQ(frames[1].Time, 100u);
  EXPECT_EQ(frames[1].Length, Picture(1).size());
}

TEST(OldPlayerRead, RawDataIsTakenAsFarAsItReaches) {
  OldPlayRig rig;
  const Bytes video = CyclingRecords(5);
  const Bytes sound = GsmBytes(650);
  const QByteArray videoStream(reinterpret_cast<const char*>(video.data()),
                               static_cast<qsizetype>(video.size()));
  const QByteArray soundStream(reinterpret_cast<const char*>(sound.data()),
                               static_cast<qsizetype>(sound.size()));
  rig.player->SetFormat(176, 144);
  // Longer than the stream: zero-filled, and the zero after the last record ends the walk.
  rig.player->MakeLPAV(videoStream, videoStream.size() + 100, &soundStream, 325);
  EXPECT_EQ(MyPlayerProbe::VideoBytes(*rig.player), video.size() + 100);
  EXPECT_EQ(MyPlayerProbe::AudioBytes(*rig.player), 325u);
  ASSERT_EQ(rig.player->Init(rig.player.get()), 0);
  EXPECT_EQ(rig.player->frameCount(), 5);
  // With no sound stream and length 0, the reload is video-only.
  rig.player->MakeLPAV(videoStream, videoStream.size(), nullptr, 0);
  EXPECT_FALSE(rig.player->SoundMode());
}

}  // namespace
}  // namespace player
