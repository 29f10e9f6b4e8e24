// Drawing of decoded pictures (24-bit device-independent bitmaps) onto a widget, from the UI
// thread or from a playing thread. The picture is copied at once; the widget shows it on the UI
// thread and keeps showing the last pictures drawn on it whenever it repaints.
#pragma once

#include <QImage>
#include <atomic>
#include <cstddef>
#include <cstdint>

class QWidget;

namespace platform {

inline constexpr unsigned DDF_BACKGROUNDPAL = 0x200;  // accepted and ignored: no palettes here

// The bitmap info header as the decoders and players fill it: biWidth pixels per row,
// |biHeight| rows, bottom-up when biHeight > 0 (top-down when negative), 24 bits per pixel in
// blue-green-red order, each row padded to a multiple of 4 bytes.
struct BitmapInfoHeader {
  uint32_t biSize = 40;
  int32_t biWidth = 0;
  int32_t biHeight = 0;
  uint16_t biPlanes = 1;
  uint16_t biBitCount = 24;
  uint32_t biCompression = 0;  // uncompressed
  uint32_t biSizeImage = 0;
  int32_t biXPelsPerMeter = 0;
  int32_t biYPelsPerMeter = 0;
  uint32_t biClrUsed = 0;
  uint32_t biClrImportant = 0;

  static BitmapInfoHeader rgb24(int width, int height);
  size_t stride() const;     // bytes per row, padded
  size_t imageSize() const;  // stride() x |biHeight|
  bool valid() const;        // 24-bit uncompressed, 1..8192 pixels each way
};

class DrawDib {
 public:
  DrawDib() = default;
  ~DrawDib() { close(); }
  DrawDib(const DrawDib&) = delete;
  DrawDib& operator=(const DrawDib&) = delete;

  bool open();
  bool isOpen() const { return open_; }

  // Prepares for pictures of `header`'s format drawn at the given sizes. False when not open or
  // the format is not a valid 24-bit one.
  bool begin(const BitmapInfoHeader& header, int destinationWidth, int destinationHeight,
             int sourceWidth, int sourceHeight, unsigned flags = DDF_BACKGROUNDPAL);

  // Copies the picture (`size` bytes at `bits`, at least header.imageSize()) and has `target`
  // show its part (srcX, srcY, srcW, srcH; rows counted from the top) in the rectangle
  // (x, y, w, h). Safe from any thread; from a thread other than the target's, the picture
  // appears when the target's thread handles its events. When called while the target paints
  // itself, the picture is part of that painting. False when not open, the format is invalid,
  // the bits are too few or there is no target.
  bool draw(QWidget* target, int x, int y, int w, int h, const BitmapInfoHeader& header,
            const void* bits, size_t size, int srcX, int srcY, int srcW, int srcH,
            unsigned flags = DDF_BACKGROUNDPAL);

  void close();

  // A top-down copy of the picture, or a null image when the format or size is invalid.
  static QImage toImage(const BitmapInfoHeader& header, const void* bits, size_t size);

 private:
  std::atomic<bool> open_{false};  // drawn from a playing thread while the UI thread may close
  BitmapInfoHeader format_;
};

}  // namespace platform
