// A 24-bit BMP picture read into memory as top-down rows of blue, green, red bytes. Only
// uncompressed 24-bit files are accepted; every header field is checked against the file.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace plenjo {

class BmpImage {
 public:
  static constexpr int32_t kMaxSide = 16384;  // pixels; larger pictures are refused

  static std::optional<BmpImage> readFile(const QString& path);
  static std::optional<BmpImage> readMemory(std::span<const uint8_t> bytes);

  int width() const { return width_; }
  int height() const { return height_; }
  // width * 3 bytes per row, top row first, no padding.
  const std::vector<uint8_t>& bgr() const { return bgr_; }

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<uint8_t> bgr_;
};

}  // namespace plenjo
