// Draws 24-bit bottom-up pictures onto a panel, the way the recording's pictures are shown on the
// panel's drawing area: Begin fixes the picture size on a target, Draw shows one picture there
// (on a surface laid over the target's top-left corner), Close removes the surface.
#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <cstdint>

#include "ovvideo/BitmapInfo.h"

namespace capture {

class DrawDib {
 public:
  static constexpr uint32_t DDF_BACKGROUNDPAL = 0x200;

  DrawDib() = default;
  ~DrawDib();
  DrawDib(const DrawDib&) = delete;
  DrawDib& operator=(const DrawDib&) = delete;

  // Prepares drawing pictures of `format` onto `target` at dstWidth x dstHeight; false for a
  // null target or format, or a format that is not 24-bit.
  bool Begin(QWidget* target, int dstWidth, int dstHeight, const ovvideo::BitmapInfoHeader* format, int srcWidth,
             int srcHeight, uint32_t flags);
  // Shows the picture `bits` in `format` on `target` at (xDst, yDst), dstWidth x dstHeight,
  // taking the source rectangle (xSrc, ySrc, srcWidth, srcHeight).
  bool Draw(QWidget* target, int xDst, int yDst, int dstWidth, int dstHeight, const ovvideo::BitmapInfoHeader* format,
            const void* bits, int xSrc, int ySrc, int srcWidth, int srcHeight, uint32_t flags);
  // Removes the surface from the target.
  void Close();

  // The picture drawn last (null image before the first Draw).
  QImage lastPicture() const { return last_; }

 private:
  class Surface;
  QPointer<Surface> surface_;
  QImage last_;
};

}  // namespace capture
