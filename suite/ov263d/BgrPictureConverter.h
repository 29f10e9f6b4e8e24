// Turns decoded YUV pictures into 24-bit bottom-up pictures (blue, green, red; bottom row first;
// rows padded to a multiple of 4 bytes) in memory the caller owns. The scaler writes whole SIMD
// blocks past the end of its rows, so it only ever writes into a frame of its own, allocated with
// the alignment and padding it expects; the rows are then copied into the caller's picture, which
// receives exactly rowBytes(width) * height bytes and not one more.
#pragma once

#include <cstddef>
#include <cstdint>

struct AVFrame;
struct SwsContext;

namespace ov263d {

class BgrPictureConverter {
 public:
  BgrPictureConverter() = default;
  ~BgrPictureConverter();
  BgrPictureConverter(const BgrPictureConverter&) = delete;
  BgrPictureConverter& operator=(const BgrPictureConverter&) = delete;

  // Bytes in one row of a bottom-up picture `width` pixels wide.
  static int rowBytes(int width) { return (width * 3 + 3) & ~3; }

  // Converts `source` (any size and pixel format the scaler reads) into `picture`, which
  // must hold rowBytes(source.width) * source.height bytes. The pad bytes at the end of each row
  // are set to 0. Returns false (picture unspecified) for a picture it cannot convert.
  bool convert(const AVFrame& source, std::uint8_t* picture);

 private:
  bool prepare(const AVFrame& source);

  SwsContext* scaler_ = nullptr;
  AVFrame* bgr_ = nullptr;  // the scaler's output, top-down, sized for the current source
  int width_ = 0;
  int height_ = 0;
  int format_ = -1;
};

}  // namespace ov263d
