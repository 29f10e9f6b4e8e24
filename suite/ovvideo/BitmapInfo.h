// The picture format the capture library hands out: a 40-byte bitmap info header (width at byte
// 4, height at byte 8) for 24-bit pixels (blue, green, red), bottom row first, each row padded
// to a multiple of 4 bytes. Frames delivered by the library use this layout.
#pragma once

#include <cstddef>
#include <cstdint>

#include <QImage>

#include "platform/DrawDib.h"

namespace ovvideo {

// The same 40-byte header the platform's picture drawing takes, so formats the library hands
// out can be drawn as they are.
using BitmapInfoHeader = platform::BitmapInfoHeader;
static_assert(sizeof(BitmapInfoHeader) == 40, "the header is 40 bytes");
static_assert(offsetof(BitmapInfoHeader, biWidth) == 4 &&
                  offsetof(BitmapInfoHeader, biHeight) == 8 &&
                  offsetof(BitmapInfoHeader, biBitCount) == 14 &&
                  offsetof(BitmapInfoHeader, biSizeImage) == 20 &&
                  offsetof(BitmapInfoHeader, biClrImportant) == 36,
              "width at byte 4, height at byte 8, as the library's users read them");

// Bytes per row of a 24-bit picture of `width` pixels (padded to 4).
constexpr std::size_t DibRowBytes(int width) {
  return (static_cast<std::size_t>(width) * 3 + 3) & ~static_cast<std::size_t>(3);
}

// The header of a 24-bit picture of this size.
BitmapInfoHeader MakeBitmapInfo(int width, int height);

// Writes `image` (any format) as 24-bit bottom-up rows into `bits`, which must hold
// DibRowBytes(width) x height bytes; padding bytes are zero.
void ImageToDib(const QImage& image, uint8_t* bits);

// The picture of 24-bit bottom-up bits as an image (a copy); null image for bad sizes.
QImage DibToImage(const BitmapInfoHeader& header, const uint8_t* bits);

}  // namespace ovvideo
