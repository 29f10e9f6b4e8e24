// The picture header reader on headers written field by field, including the H.263+ forms that
// ffmpeg does not write, and on the headers of real streams.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/H263TestTools.h"
#include "ov263d/H263PictureHeader.h"

namespace {

using ov263d::H263PictureHeader;
using Type = H263PictureHeader::Type;

// Writes fields most significant bit first; the last byte is padded with zeros.
class BitWriter {
 public:
  // Appends the low bits of value, most significant first, and starts a new zero byte at each byte
  // boundary; put(5, 3) on an empty writer gives 0xA0.
  BitWriter& put(std::uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      if (used_ % 8 == 0) bytes_.push_back(0);
      if ((value >> i) & 1u) bytes_.back() |= static_cast<std::uint8_t>(0x80u >> (used_ % 8));
      ++used_;
    }
    return *this;
  }
  // The header bytes followed by extra bytes of 0x55. bytes(0) gives the header alone, whose last
  // byte ends in zero padding.
  std::vector<std::uint8_t> bytes(std::size_t extra = 8) const {
    std::vector<std::uint8_t> b = bytes_;
    b.insert(b.end(), extra, 0x55);  // some picture data after the header
    return b;
  }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t used_ = 0;
};

// A baseline header is 49 bits, so 7 bytes before the extra: 22 + 8 for PSC and TR, 8 for PTYPE
// bits 1 to 8, 5 for bits 9 to 13, then 5 + 1. format is the 3-bit source format, coding is 0 for
// intra and 1 for inter, and pb sets PTYPE bit 13.
BitWriter baseline(std::uint32_t format, std::uint32_t coding, std::uint32_t pb = 0) {
  BitWriter w;
  w.put(0x20, 22).put(0x17, 8);           // PSC, TR
  w.put(2, 2).put(0, 3).put(format, 3);   // PTYPE 1-8
  w.put(coding, 1).put(0, 3).put(pb, 1);  // PTYPE 9-13
  return w.put(5, 5).put(0, 1);           // PQUANT, CPM
}

// PLUSPTYPE with OPPTYPE when `ufep` is 1.
BitWriter plus(std::uint32_t ufep, std::uint32_t format, std::uint32_t code,
               std::uint32_t cpm = 0) {
  BitWriter w;
  w.put(0x20, 22).put(0x42, 8);
  w.put(2, 2).put(0, 3).put(7, 3);
  w.put(ufep, 3);
  if (ufep == 1) w.put(format, 3).put(0, 11).put(0x8, 4);
  w.put(code, 3).put(0, 3).put(1, 3);  // MPPTYPE
  w.put(cpm, 1);
  if (cpm) w.put(2, 2);
  return w;
}

// A header, what parse must report for it, and the name shown on failure.
struct ValidCase {
  const char* name;
  std::vector<std::uint8_t> data;
  Type type;
  bool extended;
  int width;
  int height;
};

// Width and height are 0 when UFEP is 0, as such a header carries no size. Every type but Intra
// needs the previous picture.
TEST(Ov263DPictureHeader, ReadsValidHeaders) {
  // After custom format code 6 come a 4-bit aspect code, a 9-bit width field, a 1 marker and a
  // 9-bit height field. So (79 + 1) * 4 = 320 by 60 * 4 = 240, and with CPM, (87 + 1) * 4 = 352 by
  // 59 * 4 = 236.
  const std::vector<ValidCase> cases = {
      {"sub-QCIF intra", baseline(1, 0).bytes(), Type::Intra, false, 128, 96},
      {"QCIF inter", baseline(2, 1).bytes(), Type::Inter, false, 176, 144},
      {"CIF inter PB", baseline(3, 1, 1).bytes(), Type::Inter, false, 352, 288},
      {"4CIF intra", baseline(4, 0).bytes(), Type::Intra, false, 704, 576},
      {"16CIF inter", baseline(5, 1).bytes(), Type::Inter, false, 1408, 1152},
      {"plus CIF intra", plus(1, 3, 0).bytes(), Type::Intra, true, 352, 288},
      {"plus no update inter", plus(0, 0, 1).bytes(), Type::Inter, true, 0, 0},
      {"plus no update intra", plus(0, 0, 0).bytes(), Type::Intra, true, 0, 0},
      {"plus improved PB", plus(0, 0, 2).bytes(), Type::ImprovedPB, true, 0, 0},
      {"plus B", plus(0, 0, 3).bytes(), Type::B, true, 0, 0},
      {"plus EI", plus(0, 0, 4).bytes(), Type::EI, true, 0, 0},
      {"plus EP", plus(0, 0, 5).bytes(), Type::EP, true, 0, 0},
      {"plus custom 320x240", plus(1, 6, 0).put(1, 4).put(79, 9).put(1, 1).put(60, 9).bytes(),
       Type::Intra, true, 320, 240},
      {"plus custom with CPM 352x236",
       plus(1, 6, 1, 1).put(2, 4).put(87, 9).put(1, 1).put(59, 9).bytes(), Type::Inter, true, 352,
       236},
  };
  for (const ValidCase& c : cases) {
    const auto header = H263PictureHeader::parse(c.data.data(), c.data.size());
    ASSERT_TRUE(header.has_value()) << c.name;
    EXPECT_EQ(header->type, c.type) << c.name;
    EXPECT_EQ(header->extended, c.extended) << c.name;
    EXPECT_EQ(header->width, c.width) << c.name;
    EXPECT_EQ(header->height, c.height) << c.name;
    EXPECT_EQ(header->needsPrevious(), c.type != Type::Intra) << c.name;
    EXPECT_EQ(header->startCodeOffset, 0u) << c.name;
  }
}

TEST(Ov263DPictureHeader, FindsAByteAlignedStartCodeAfterStuffing) {
  // Three zero bytes of stuffing come first. The first zero pairs are followed by another zero,
  // not 100000, so the header must be found at offset 3. A TR of 0x17 shows its fields were read
  // from there.
  std::vector<std::uint8_t> data = {0x00, 0x00, 0x00};
  const auto picture = baseline(2, 1).bytes();
  data.insert(data.end(), picture.begin(), picture.end());
  const auto header = H263PictureHeader::parse(data.data(), data.size());
  ASSERT_TRUE(header.has_value());
  EXPECT_EQ(header->startCodeOffset, 3u);
  EXPECT_EQ(header->temporalReference, 0x17);
}

TEST(Ov263DPictureHeader, RefusesForbiddenReservedAndShortHeaders) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> data;
  };
  // Baseline format 0 is forbidden and 6 reserved, as 7 announces PLUSPTYPE. The first two PTYPE
  // bits must read 10, so 11 and 00 are refused. A PB frame needs an inter picture. UFEP 2,
  // OPPTYPE formats 0 and 7, and MPPTYPE codes 6 and 7 are refused. The marker cases put 0 where
  // plus writes 0x8 and 1. A custom height field of 0 and a clear custom marker bit are refused.
  const std::vector<Case> cases = {
      {"no start code", std::vector<std::uint8_t>(32, 0x55)},
      {"forbidden format 0", baseline(0, 0).bytes()},
      {"reserved format 6", baseline(6, 0).bytes()},
      {"PTYPE bit 2 set",
       BitWriter().put(0x20, 22).put(0, 8).put(3, 2).put(0, 3).put(2, 3).put(0, 8).bytes()},
      {"PTYPE bit 1 clear",
       BitWriter().put(0x20, 22).put(0, 8).put(0, 2).put(0, 3).put(2, 3).put(0, 8).bytes()},
      {"PB in intra picture", baseline(2, 0, 1).bytes()},
      {"UFEP reserved", plus(2, 3, 0).bytes()},
      {"OPPTYPE format forbidden", plus(1, 0, 0).bytes()},
      {"OPPTYPE format reserved", plus(1, 7, 0).bytes()},
      {"MPPTYPE reserved 6", plus(0, 0, 6).bytes()},
      {"MPPTYPE reserved 7", plus(0, 0, 7).bytes()},
      {"OPPTYPE marker wrong", BitWriter()
                                   .put(0x20, 22)
                                   .put(0, 8)
                                   .put(2, 2)
                                   .put(0, 3)
                                   .put(7, 3)
                                   .put(1, 3)
                                   .put(3, 3)
                                   .put(0, 11)
                                   .put(0x0, 4)
                                   .put(0, 3)
                                   .put(0, 3)
                                   .put(1, 3)
                                   .bytes()},
      {"MPPTYPE marker wrong", BitWriter()
                                   .put(0x20, 22)
                                   .put(0, 8)
                                   .put(2, 2)
                                   .put(0, 3)
                                   .put(7, 3)
                                   .put(0, 3)
                                   .put(1, 3)
                                   .put(0, 3)
                                   .put(0, 3)
                                   .bytes()},
      {"custom format zero height", plus(1, 6, 0).put(1, 4).put(79, 9).put(1, 1).put(0, 9).bytes()},
      {"custom format marker clear",
       plus(1, 6, 0).put(1, 4).put(79, 9).put(0, 1).put(60, 9).bytes()},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(H263PictureHeader::parse(c.data.data(), c.data.size()).has_value()) << c.name;
  }
  // A null buffer is refused whatever length it claims.
  EXPECT_FALSE(H263PictureHeader::parse(nullptr, 100).has_value());
}

TEST(Ov263DPictureHeader, EveryCutShortHeaderIsRefused) {
  // Each header, cut before its last needed bit, is refused; whole, it is read.
  const std::vector<std::vector<std::uint8_t>> headers = {
      BitWriter(baseline(2, 1)).bytes(0),
      plus(1, 6, 0).put(1, 4).put(79, 9).put(1, 1).put(60, 9).bytes(0),
      plus(0, 0, 1).bytes(0),
  };
  for (const auto& full : headers) {
    ASSERT_TRUE(H263PictureHeader::parse(full.data(), full.size()).has_value());
    // Every prefix that lacks at least the last byte; for the 7-byte baseline header that is cuts
    // 0 through 5. bytes(0) adds nothing after the header, so the last byte always holds a needed
    // bit: bit 49 of 49, bit 92 of 92 and bit 51 of 51 for these three.
    for (std::size_t cut = 0; cut + 1 < full.size(); ++cut) {
      const std::vector<std::uint8_t> shorter(full.begin(),
                                              full.begin() + static_cast<std::ptrdiff_t>(cut));
      EXPECT_FALSE(H263PictureHeader::parse(shorter.data(), shorter.size()).has_value())
          << "cut at " << cut << " of " << full.size();
    }
  }
}

// The first picture of each stream is intra and gives its size: 176x144 from a baseline header,
// and 160x120 from an extended one, a size no baseline format code carries.
TEST(Ov263DPictureHeader, ReadsFfmpegStreamsSizes) {
  struct Case {
    const char* file;
    bool extended;
    int width;
    int height;
  };
  const Case cases[] = {{"qcif-baseline.h263", false, 176, 144},
                        {"qqvga-plus.h263", true, 160, 120}};
  for (const Case& c : cases) {
    h263test::Bytes stream;
    ASSERT_TRUE(h263test::readFile(std::string(CORVANA_TEST_DATA) + "/h263/" + c.file, stream));
    const auto pictures = h263test::splitPictures(stream);
    ASSERT_FALSE(pictures.empty());
    const auto first = H263PictureHeader::parse(pictures[0].data(), pictures[0].size());
    ASSERT_TRUE(first.has_value()) << c.file;
    EXPECT_EQ(first->extended, c.extended) << c.file;
    EXPECT_EQ(first->width, c.width) << c.file;
    EXPECT_EQ(first->height, c.height) << c.file;
    EXPECT_EQ(first->type, Type::Intra) << c.file;
  }
}

}  // namespace
