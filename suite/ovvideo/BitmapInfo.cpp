/*
 * Converts between QImage and the capture library's 24-bit bottom-up pixel rows. ImageToDib
 * converts the image to BGR888 and writes image row y into row height-1-y with zeroed padding.
 * DibToImage copies the pixel bytes back, refusing anything that is not 24-bit or whose sides are
 * outside 1..8192.
 */
#include "ovvideo/BitmapInfo.h"

#include <cstring>

namespace ovvideo {

BitmapInfoHeader MakeBitmapInfo(int width, int height) {
  BitmapInfoHeader header;
  header.biWidth = width;
  header.biHeight = height;
  // Width 101 gives 303 pixel bytes, padded to 304, so biSizeImage is 304 * height.
  header.biSizeImage = static_cast<uint32_t>(DibRowBytes(width) * static_cast<std::size_t>(height));
  return header;
}

void ImageToDib(const QImage& image, uint8_t* bits) {
  const QImage bgr = image.format() == QImage::Format_BGR888
                         ? image
                         : image.convertToFormat(QImage::Format_BGR888);
  const int width = bgr.width();
  const int height = bgr.height();
  const std::size_t rowBytes = DibRowBytes(width);
  const std::size_t pixelBytes = static_cast<std::size_t>(width) * 3;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = bits + static_cast<std::size_t>(height - 1 - y) * rowBytes;
    std::memcpy(row, bgr.constScanLine(y), pixelBytes);
    // Zeroing the padding is needed because the rows are read back with the padded stride, so the
    // padding must not be left as stray bytes.
    if (rowBytes > pixelBytes) std::memset(row + pixelBytes, 0, rowBytes - pixelBytes);
  }
}

QImage DibToImage(const BitmapInfoHeader& header, const uint8_t* bits) {
  const int width = header.biWidth;
  const int height = header.biHeight;
  // Sizes outside 1..8192 or non-24-bit data give a null image instead.
  if (bits == nullptr || header.biBitCount != 24 || width <= 0 || height <= 0 || width > 8192 ||
      height > 8192) {
    return QImage();
  }
  QImage image(width, height, QImage::Format_BGR888);
  const std::size_t rowBytes = DibRowBytes(width);
  for (int y = 0; y < height; ++y) {
    std::memcpy(image.scanLine(y), bits + static_cast<std::size_t>(height - 1 - y) * rowBytes,
                static_cast<std::size_t>(width) * 3);
  }
  return image;
}

}  // namespace ovvideo
