// The picture layer header at the start of one compressed H.263 or H.263+ picture: what kind of
// picture it is and, where the header says, its size. Read from the bits alone, without
// decoding, so that a long stream can be scanned for its intra pictures quickly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace ov263d {

struct H263PictureHeader {
  enum class Type { Intra, Inter, ImprovedPB, B, EI, EP };

  Type type = Type::Intra;
  bool extended = false;  // PLUSPTYPE present (H.263+)
  bool pbFrames = false;  // baseline PB-frames mode
  std::uint8_t temporalReference = 0;
  // Source format: 1 sub-QCIF, 2 QCIF, 3 CIF, 4 4CIF, 5 16CIF, 6 custom; 0 when an H.263+
  // picture does not repeat it (UFEP 0: the size of the previous picture applies).
  int sourceFormat = 0;
  int width = 0;                    // pixels; 0 when the header does not give the size
  int height = 0;                   // pixels; 0 when the header does not give the size
  std::size_t startCodeOffset = 0;  // byte offset of the picture start code in the data

  // True for every picture that is predicted from an earlier picture.
  bool needsPrevious() const { return type != Type::Intra; }

  // Reads the header of the picture in data[0 .. length). The picture start code is looked for
  // at byte-aligned positions, as a decoder does. Returns nothing when no start code is found,
  // the header is cut short, or a field holds a forbidden or reserved value. Never reads at or
  // past data + length.
  static std::optional<H263PictureHeader> parse(const std::uint8_t* data, std::size_t length);
};

}  // namespace ov263d
