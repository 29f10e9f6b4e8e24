/*
 * Turns a BMP file, or one already in memory, into a BmpImage. readFile reads the whole file, up
 * to kMaxFile bytes, and passes the bytes to readMemory. readMemory checks every header field
 * against the buffer before it copies any pixel. Rows are copied without their padding and
 * reordered so that the top row comes first.
 */
#include "plenjo/BmpImage.h"

#include <QFile>

#include <cstdio>
#include <cstring>

#include "platform/LittleEndian.h"

namespace plenjo {
namespace {

constexpr size_t kFileHeader = 14;
// Largest file that readFile will load: a kMaxSide square picture at 3 bytes per pixel plus 4096
// bytes for headers, so 16384 * 16384 * 3 + 4096 = 805310464 bytes.
constexpr size_t kMaxFile = size_t(BmpImage::kMaxSide) * BmpImage::kMaxSide * 3 + 4096;

}  // namespace

std::optional<BmpImage> BmpImage::readMemory(std::span<const uint8_t> b) {
  if (b.size() < kFileHeader + 40 || b[0] != 'B' || b[1] != 'M') return std::nullopt;
  uint32_t pixelOffset = platform::GetLe32(&b[10]);
  const uint8_t* info = &b[kFileHeader];
  uint32_t infoSize = platform::GetLe32(info);
  // The earlier size check guarantees at least 54 bytes, so this subtraction cannot wrap, and the
  // whole info header lies inside the buffer.
  if (infoSize < 40 || infoSize > b.size() - kFileHeader) return std::nullopt;
  int64_t width = int32_t(platform::GetLe32(info + 4));
  int64_t height = int32_t(platform::GetLe32(info + 8));
  uint16_t planes = platform::GetLe16(info + 12);
  uint16_t bitCount = platform::GetLe16(info + 14);
  uint32_t compression = platform::GetLe32(info + 16);
  if (planes != 1 || bitCount != 24 || compression != 0) return std::nullopt;
  // A negative height means the rows are stored top row first. A positive height means the bottom
  // row comes first.
  bool topDown = height < 0;
  if (topDown) height = -height;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return std::nullopt;

  // Stored rows are padded to a multiple of 4 bytes: width 5 gives 15 pixel bytes and a stride of
  // 16.
  uint64_t stride = (uint64_t(width) * 3 + 3) & ~uint64_t(3);
  uint64_t rowBytes = uint64_t(width) * 3;
  if (pixelOffset < kFileHeader + infoSize) return std::nullopt;
  // The last row needs only its pixels, not its padding.
  uint64_t needed = uint64_t(pixelOffset) + stride * uint64_t(height - 1) + rowBytes;
  if (needed > b.size()) return std::nullopt;

  BmpImage image;
  image.width_ = int(width);
  image.height_ = int(height);
  image.bgr_.resize(size_t(rowBytes * uint64_t(height)));
  for (int64_t y = 0; y < height; ++y) {
    // For a bottom-up file of height 3, output row 0 comes from file row 2.
    int64_t src = topDown ? y : height - 1 - y;
    std::memcpy(&image.bgr_[size_t(uint64_t(y) * rowBytes)],
                &b[size_t(pixelOffset + uint64_t(src) * stride)], size_t(rowBytes));
  }
  return image;
}

std::optional<BmpImage> BmpImage::readFile(const QString& path) {
  std::FILE* f = std::fopen(QFile::encodeName(path).constData(), "rb");
  if (!f) return std::nullopt;
  std::vector<uint8_t> bytes;
  bool ok = std::fseek(f, 0, SEEK_END) == 0;
  long size = ok ? std::ftell(f) : -1;
  ok = ok && size >= 0 && uint64_t(size) <= kMaxFile && std::fseek(f, 0, SEEK_SET) == 0;
  if (ok) {
    bytes.resize(size_t(size));
    ok = bytes.empty() || std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
  }
  std::fclose(f);
  if (!ok) return std::nullopt;
  return readMemory(bytes);
}

}  // namespace plenjo
