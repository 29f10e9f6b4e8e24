/*
 * Turns a BMP still into a JPEG file. Inspect checks each header field it uses against the file
 * size, and ConvertTo24Bit then rebuilds an 8, 16 or 32-bit still row by row through ConvertRow.
 * SaveStillAsJpeg writes that result over the still and leaves a 24-bit still as it is, then the
 * JPEG library encodes the still by its path.
 */
#include "snapshot/StillToJpeg.h"

#include <QFile>
#include <QSaveFile>
#include <bit>
#include <cstdint>
#include <cstring>

#include "outside/JpegLibrary.h"
#include "platform/LittleEndian.h"

namespace snapshot {

namespace {

// These are the sizes of the BMP file header and of the smallest info header read here; a file
// shorter than their sum, 54 bytes, is malformed.
constexpr qsizetype kFileHeaderBytes = 14;
constexpr uint32_t kInfoHeaderBytes = 40;
constexpr int64_t kMaxSide = 16384;                 // pixels, as the JPEG library accepts
constexpr qint64 kMaxStillBytes = qint64(1) << 30;  // a larger file is not a still of ours
constexpr uint32_t kRgb = 0;                        // uncompressed
constexpr uint32_t kBitFields = 3;                  // uncompressed with colour masks
constexpr int kJpegQuality = 100;

// One colour channel of a packed pixel: where its bits are and how to widen them to 8 bits.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
  // False for an empty mask or one whose bits are not one run: 0x0F0F gives shift 0 and 8 bits,
  // but only 4 ones in a row.
  bool set(uint32_t m) {
    if (m == 0) return false;
    mask = m;
    shift = std::countr_zero(m);
    bits = std::popcount(m);
    return std::countr_one(m >> shift) == bits;  // one run of bits
  }
  // Narrow channels repeat their bits downwards, so full intensity stays full (31 -> 255).
  uint8_t of(uint32_t pixel) const {
    const uint32_t v = (pixel & mask) >> shift;
    // A channel wider than 8 bits keeps its top eight, e.g. 10 bits of 1023 give 1023 >> 2 = 255.
    if (bits >= 8) return uint8_t(v >> (bits - 8));
    uint32_t widened = 0;
    // For a 5-bit 31 this gives 31 << 3 = 248, then 31 >> 2 = 7, and 248 | 7 = 255; the loop stops
    // before a shift that would drop every bit.
    for (int at = 8 - bits; at > -bits; at -= bits) widened |= at >= 0 ? v << at : v >> -at;
    return uint8_t(widened);
  }
};

// The fields of a BMP file that the conversion relies on, each checked against the file size.
struct Layout {
  int64_t width = 0;
  int64_t rows = 0;  // |height|
  uint16_t bitCount = 0;
  uint64_t pixelOffset = 0;  // from the start of the file
  uint64_t srcStride = 0;    // bytes per source row, padded to four
  const uint8_t* palette = nullptr;
  uint32_t paletteEntries = 0;
  Channel red, green, blue;
};

StillCheck Inspect(const QByteArray& file, Layout& out) {
  const auto* b = reinterpret_cast<const uint8_t*>(file.constData());
  const uint64_t size = uint64_t(file.size());
  if (size < kFileHeaderBytes + kInfoHeaderBytes || b[0] != 'B' || b[1] != 'M')
    return StillCheck::Malformed;
  const uint8_t* info = b + kFileHeaderBytes;
  const uint32_t infoSize = platform::GetLe32(info);
  // The info header must fit after the file header; size is at least 54 here, so size minus 14
  // cannot wrap.
  if (infoSize < kInfoHeaderBytes || infoSize > size - kFileHeaderBytes)
    return StillCheck::Malformed;

  const int64_t width = int32_t(platform::GetLe32(info + 4));
  const int64_t height = int32_t(platform::GetLe32(info + 8));
  const uint16_t planes = platform::GetLe16(info + 12);
  const uint16_t bitCount = platform::GetLe16(info + 14);
  const uint32_t compression = platform::GetLe32(info + 16);
  const uint32_t imageSize = platform::GetLe32(info + 20);
  const uint32_t coloursUsed = platform::GetLe32(info + 32);

  if (bitCount == 4) return StillCheck::FourBit;
  if (bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
    return StillCheck::Malformed;
  const int64_t rows = height < 0 ? -height : height;
  // With sides of at most 16384 and up to 32 bits a pixel, a row stays within 65536 bytes and the
  // pixels within 2^30 bytes.
  if (planes != 1 || width <= 0 || rows == 0 || width > kMaxSide || rows > kMaxSide)
    return StillCheck::Malformed;
  if (compression != kRgb && !(compression == kBitFields && (bitCount == 16 || bitCount == 32)))
    return StillCheck::Malformed;

  uint64_t tableStart = kFileHeaderBytes + uint64_t(infoSize);
  if (compression == kBitFields) {
    // The three masks end a longer info header, or follow a 40-byte one.
    const uint8_t* masks = info + kInfoHeaderBytes;
    // After a 40-byte header the 12 mask bytes follow it, so the colour table starts 12 bytes
    // later; a header of 52 bytes or more holds the masks at its offsets 40 to 51.
    if (infoSize < kInfoHeaderBytes + 12) {
      if (tableStart + 12 > size) return StillCheck::Malformed;
      masks = b + tableStart;
      tableStart += 12;
    }
    if (!out.red.set(platform::GetLe32(masks)) || !out.green.set(platform::GetLe32(masks + 4)) ||
        !out.blue.set(platform::GetLe32(masks + 8)))
      return StillCheck::Malformed;
  } else if (bitCount == 16) {
    // Without masks, 16-bit pixels have 5 bits each of red, green and blue from the top, and
    // 32-bit pixels use their low three bytes.
    out.red.set(0x7C00);
    out.green.set(0x03E0);
    out.blue.set(0x001F);
  } else if (bitCount == 32) {
    out.red.set(0xFF0000);
    out.green.set(0x00FF00);
    out.blue.set(0x0000FF);
  }

  uint64_t tableEnd = tableStart;
  if (bitCount == 8) {
    if (coloursUsed > 256) return StillCheck::Malformed;
    // A count of 0 stands for a full 256-entry table; entries are 4 bytes, and the table must end
    // within the file.
    out.paletteEntries = coloursUsed == 0 ? 256 : coloursUsed;
    tableEnd = tableStart + uint64_t(out.paletteEntries) * 4;
    if (tableEnd > size) return StillCheck::Malformed;
    out.palette = b + tableStart;
  }

  const uint64_t pixelOffset = platform::GetLe32(b + 10);
  if (pixelOffset < tableEnd || pixelOffset > size) return StillCheck::Malformed;
  // Rows are padded to four bytes: 3 pixels at 24 bits are 72 bits, and (72 + 31) / 32 * 4 = 12
  // bytes.
  const uint64_t stride = (uint64_t(width) * bitCount + 31) / 32 * 4;
  const uint64_t pixelBytes = stride * uint64_t(rows);
  const uint64_t available = size - pixelOffset;
  // The stated image size must cover the pixels and lie within the file; 0 stands for the
  // pixels' own size.
  if (imageSize != 0 && (imageSize < pixelBytes || imageSize > available))
    return StillCheck::Malformed;
  if (pixelBytes > available) return StillCheck::Malformed;

  out.width = width;
  out.rows = rows;
  out.bitCount = bitCount;
  out.pixelOffset = pixelOffset;
  out.srcStride = stride;
  return bitCount == 24 ? StillCheck::Ready24 : StillCheck::Converted;
}

// Writes one source row as blue, green, red; false when an 8-bit index is outside the table.
bool ConvertRow(const Layout& l, const uint8_t* src, uint8_t* dst) {
  for (int64_t x = 0; x < l.width; ++x, dst += 3) {
    switch (l.bitCount) {
      case 8: {
        const uint32_t index = src[x];
        // An index past the table would read outside what Inspect checked, so the row fails.
        if (index >= l.paletteEntries) return false;
        std::memcpy(dst, l.palette + index * 4, 3);
        break;
      }
      case 16:
      case 32: {
        const uint32_t pixel =
            l.bitCount == 16 ? platform::GetLe16(src + x * 2) : platform::GetLe32(src + x * 4);
        dst[0] = l.blue.of(pixel);
        dst[1] = l.green.of(pixel);
        dst[2] = l.red.of(pixel);
        break;
      }
      default:
        return false;
    }
  }
  return true;
}

}  // namespace

StillCheck ConvertTo24Bit(const QByteArray& file, QByteArray& converted) {
  converted.clear();
  Layout l;
  const StillCheck check = Inspect(file, l);
  if (check != StillCheck::Converted) return check;

  // The 24-bit rows are padded to four bytes too: 3 pixels need 9 bytes, stored as 12.
  const uint64_t dstStride = (uint64_t(l.width) * 3 + 3) / 4 * 4;
  const uint64_t imageBytes = dstStride * uint64_t(l.rows);
  const uint64_t total = kFileHeaderBytes + kInfoHeaderBytes + imageBytes;
  QByteArray result(qsizetype(total), '\0');
  auto* out = reinterpret_cast<uint8_t*>(result.data());

  out[0] = 'B';
  out[1] = 'M';
  platform::PutLe32(out + 2, uint32_t(total));
  platform::PutLe32(out + 10, kFileHeaderBytes + kInfoHeaderBytes);
  uint8_t* info = out + kFileHeaderBytes;
  // The first 40 source info bytes keep width, height, planes and resolution; the fields set next
  // describe 24-bit pixels, and longer headers or masks are dropped.
  std::memcpy(info, file.constData() + kFileHeaderBytes, kInfoHeaderBytes);
  platform::PutLe32(info, kInfoHeaderBytes);
  platform::PutLe16(info + 14, 24);
  platform::PutLe32(info + 16, kRgb);
  platform::PutLe32(info + 20, uint32_t(imageBytes));
  platform::PutLe32(info + 32, 0);  // no colour table any more
  platform::PutLe32(info + 36, 0);

  // Rows keep their order (bottom-up or top-down, as the height's sign says).
  const auto* src = reinterpret_cast<const uint8_t*>(file.constData()) + l.pixelOffset;
  uint8_t* dst = info + kInfoHeaderBytes;
  for (int64_t y = 0; y < l.rows; ++y) {
    // A bad row makes the whole conversion Malformed, and converted stays empty from the clear
    // above.
    if (!ConvertRow(l, src + uint64_t(y) * l.srcStride, dst + uint64_t(y) * dstStride))
      return StillCheck::Malformed;
  }
  converted = std::move(result);
  return StillCheck::Converted;
}

StillJpegOutcome SaveStillAsJpeg(const QString& stillPath, const QString& jpegPath) {
  QFile still(stillPath);
  if (!still.open(QIODevice::ReadOnly) || still.size() > kMaxStillBytes)
    return StillJpegOutcome::Unreadable;
  const QByteArray bytes = still.readAll();
  if (still.error() != QFileDevice::NoError) return StillJpegOutcome::Unreadable;
  still.close();

  QByteArray converted;
  switch (ConvertTo24Bit(bytes, converted)) {
    case StillCheck::FourBit:
      return StillJpegOutcome::FourBit;
    case StillCheck::Malformed:
      return StillJpegOutcome::Malformed;
    case StillCheck::Ready24:
      break;
    case StillCheck::Converted: {
      // QSaveFile replaces the still only on commit(), so a failed rewrite leaves the original as
      // it was.
      QSaveFile rewrite(stillPath);
      if (!rewrite.open(QIODevice::WriteOnly) || rewrite.write(converted) != converted.size()) {
        rewrite.cancelWriting();
        return StillJpegOutcome::RewriteFailed;
      }
      if (!rewrite.commit()) return StillJpegOutcome::RewriteFailed;
      break;
    }
  }
  const QByteArray source = QFile::encodeName(stillPath);
  const QByteArray target = QFile::encodeName(jpegPath);
  // The library reads the still by path, which is why the 24-bit rewrite is committed first; a
  // nonzero result counts as written.
  return outside::Bitmap2Jpeg(source.constData(), target.constData(), kJpegQuality) != 0
             ? StillJpegOutcome::Written
             : StillJpegOutcome::EncodeFailed;
}

}  // namespace snapshot
