#include "ov263d/H263PictureHeader.h"

namespace ov263d {

namespace {

// Reads bits most significant first from a byte range; reading past the end fails instead.
class BitReader {
 public:
  BitReader(const std::uint8_t* data, std::size_t length) : data_(data), bits_(length * 8) {}

  bool read(int count, std::uint32_t& value) {
    if (count < 0 || count > 32 || bits_ - position_ < static_cast<std::size_t>(count))
      return false;
    value = 0;
    for (int i = 0; i < count; ++i) {
      const std::uint8_t byte = data_[position_ >> 3];
      value = (value << 1) | ((byte >> (7 - (position_ & 7))) & 1u);
      ++position_;
    }
    return true;
  }

 private:
  const std::uint8_t* data_;
  std::size_t bits_;
  std::size_t position_ = 0;
};

constexpr int kStandardWidth[6] = {0, 128, 176, 352, 704, 1408};
constexpr int kStandardHeight[6] = {0, 96, 144, 288, 576, 1152};

}  // namespace

std::optional<H263PictureHeader> H263PictureHeader::parse(const std::uint8_t* data,
                                                          std::size_t length) {
  if (data == nullptr || length < 4) return std::nullopt;

  // PSC: 0000 0000 0000 0000 1000 00, byte aligned.
  std::size_t start = 0;
  bool found = false;
  for (; start + 3 <= length; ++start) {
    if (data[start] == 0 && data[start + 1] == 0 && (data[start + 2] & 0xFC) == 0x80) {
      found = true;
      break;
    }
  }
  if (!found) return std::nullopt;

  H263PictureHeader header;
  header.startCodeOffset = start;
  BitReader bits(data + start, length - start);
  std::uint32_t v = 0;
  if (!bits.read(22, v) || v != 0x20) return std::nullopt;
  if (!bits.read(8, v)) return std::nullopt;
  header.temporalReference = static_cast<std::uint8_t>(v);

  // PTYPE bits 1-2: always "1", then "0" (distinction from H.261).
  if (!bits.read(2, v) || v != 2) return std::nullopt;
  // Bits 3-5: split screen, document camera, freeze picture release.
  if (!bits.read(3, v)) return std::nullopt;
  std::uint32_t format = 0;
  if (!bits.read(3, format)) return std::nullopt;
  if (format == 0 || format == 6) return std::nullopt;  // forbidden, reserved

  if (format != 7) {
    // Baseline PTYPE bits 9-13: coding type, UMV, SAC, AP, PB-frames.
    std::uint32_t coding = 0;
    if (!bits.read(1, coding) || !bits.read(3, v)) return std::nullopt;
    std::uint32_t pb = 0;
    if (!bits.read(1, pb)) return std::nullopt;
    if (pb && !coding) return std::nullopt;  // PB-frames only in inter pictures
    header.type = coding ? Type::Inter : Type::Intra;
    header.pbFrames = pb != 0;
    header.sourceFormat = static_cast<int>(format);
    header.width = kStandardWidth[format];
    header.height = kStandardHeight[format];
    return header;
  }

  // PLUSPTYPE: UFEP, then OPPTYPE when UFEP is 001, then MPPTYPE.
  header.extended = true;
  std::uint32_t ufep = 0;
  if (!bits.read(3, ufep) || ufep > 1) return std::nullopt;
  if (ufep == 1) {
    if (!bits.read(3, format) || format == 0 || format == 7) return std::nullopt;
    header.sourceFormat = static_cast<int>(format);
    if (format <= 5) {
      header.width = kStandardWidth[format];
      header.height = kStandardHeight[format];
    }
    std::uint32_t options = 0;  // CPCF UMV SAC AP AIC DF SS RPS ISD AIV MQ
    if (!bits.read(11, options)) return std::nullopt;
    if (!bits.read(4, v) || v != 0x8) return std::nullopt;  // "1" then three "0"
  }
  std::uint32_t code = 0;
  if (!bits.read(3, code)) return std::nullopt;
  switch (code) {
    case 0:
      header.type = Type::Intra;
      break;
    case 1:
      header.type = Type::Inter;
      break;
    case 2:
      header.type = Type::ImprovedPB;
      break;
    case 3:
      header.type = Type::B;
      break;
    case 4:
      header.type = Type::EI;
      break;
    case 5:
      header.type = Type::EP;
      break;
    default:
      return std::nullopt;  // reserved
  }
  if (!bits.read(3, v)) return std::nullopt;            // RPR, RRU, rounding type
  if (!bits.read(3, v) || v != 1) return std::nullopt;  // "0", "0", "1"

  // CPM and PSBI, then the custom picture format when this picture carries it.
  std::uint32_t cpm = 0;
  if (!bits.read(1, cpm)) return std::nullopt;
  if (cpm && !bits.read(2, v)) return std::nullopt;
  if (ufep == 1 && format == 6) {
    std::uint32_t par = 0, pwi = 0, marker = 0, phi = 0;
    if (!bits.read(4, par) || par == 0 || !bits.read(9, pwi) || !bits.read(1, marker) ||
        marker != 1 || !bits.read(9, phi) || phi == 0) {
      return std::nullopt;
    }
    header.width = static_cast<int>((pwi + 1) * 4);
    header.height = static_cast<int>(phi * 4);
  }
  return header;
}

}  // namespace ov263d
