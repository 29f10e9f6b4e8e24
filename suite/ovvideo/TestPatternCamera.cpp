/*
 * Implements a VideoDevice that draws its pictures instead of reading hardware. The Options given
 * at construction fix the starting size, the sizes offered and refused, and whether start fails;
 * setSize and supportsSize apply the same bounds and refusals. grab yields a picture only between
 * start and stop, drawing it with the static pattern from the current size, the given time and the
 * three control values, which setControl keeps inside their ranges.
 */
#include "ovvideo/TestPatternCamera.h"

#include <QPainter>
#include <algorithm>

namespace ovvideo {

namespace {
constexpr int kMaxSide = 4096;
}

TestPatternCamera::TestPatternCamera() : TestPatternCamera(Options()) {}

TestPatternCamera::TestPatternCamera(Options options)
    : options_(std::move(options)), size_(options_.size) {
  controls_.push_back({kBrightness, "Brightness", 0, 255, 1, 128, 128});
  controls_.push_back({kContrast, "Contrast", 0, 255, 1, 128, 128});
  controls_.push_back({kSaturation, "Saturation", 0, 255, 1, 128, 128});
}

std::vector<QSize> TestPatternCamera::sizes() const {
  std::vector<QSize> all = options_.offered;
  // The current size is appended when it is not offered, so it then appears last in the format
  // dialog.
  if (std::find(all.begin(), all.end(), size_) == all.end()) all.push_back(size_);
  return all;
}

bool TestPatternCamera::setSize(QSize size) {
  if (size.width() < 16 || size.height() < 16 || size.width() > kMaxSide ||
      size.height() > kMaxSide) {
    return false;
  }
  // A refused size leaves size_ unchanged and returns false.
  if (std::find(options_.refused.begin(), options_.refused.end(), size) != options_.refused.end()) {
    return false;
  }
  size_ = size;
  return true;
}

bool TestPatternCamera::supportsSize(QSize size) const {
  return size.width() >= 16 && size.height() >= 16 && size.width() <= kMaxSide &&
         size.height() <= kMaxSide &&
         std::find(options_.refused.begin(), options_.refused.end(), size) ==
             options_.refused.end();
}

bool TestPatternCamera::start() {
  if (options_.startFails) return false;
  running_ = true;
  return true;
}

bool TestPatternCamera::grab(uint32_t timeMs, QImage& picture) {
  if (!running_) return false;
  picture = pattern(size_, timeMs, controlValue(kBrightness), controlValue(kContrast),
                    controlValue(kSaturation));
  return !picture.isNull();
}

bool TestPatternCamera::setControl(uint32_t id, int value) {
  for (VideoControl& control : controls_) {
    if (control.id == id) {
      // Out-of-range values are clamped to the control's range rather than rejected.
      control.value = std::clamp(value, control.minimum, control.maximum);
      return true;
    }
  }
  return false;
}

int TestPatternCamera::controlValue(uint32_t id) const {
  for (const VideoControl& control : controls_) {
    if (control.id == id) return control.value;
  }
  // An unknown id reads as 128, the neutral value for pattern.
  return 128;
}

QImage TestPatternCamera::pattern(QSize size, uint32_t timeMs, int brightness, int contrast,
                                  int saturation) {
  QImage image(size, QImage::Format_RGB32);
  if (image.isNull()) return image;
  const int w = size.width();
  const int h = size.height();
  static const QRgb bars[8] = {0xFFFFFF, 0xFFFF00, 0x00FFFF, 0x00FF00,
                               0xFF00FF, 0xFF0000, 0x0000FF, 0x000000};
  // With all three controls at 128, gain is 1, offset 0 and sat 1, so every colour comes out
  // unchanged.
  const double gain = contrast / 128.0;
  const int offset = brightness - 128;
  const double sat = saturation / 128.0;
  auto adjust = [&](QRgb rgb) {
    int r = qRed(rgb), g = qGreen(rgb), b = qBlue(rgb);
    // Standard luma weights; sat 0 pulls every channel to this grey, and sat 2 doubles each
    // channel's distance from it.
    const double grey = 0.299 * r + 0.587 * g + 0.114 * b;
    auto channel = [&](int c) {
      double v = grey + (c - grey) * sat;
      // Contrast scales around mid-grey 128 and brightness shifts; white at contrast 255 gives
      // (255 - 128) * 1.99 + 128, about 381, clamped to 255.
      v = (v - 128.0) * gain + 128.0 + offset;
      return std::clamp(static_cast<int>(v + 0.5), 0, 255);
    };
    return qRgb(channel(r), channel(g), channel(b));
  };
  QPainter painter(&image);
  const int barsHeight = h * 2 / 3;
  for (int i = 0; i < 8; ++i) {
    // Integer edges let adjacent bars share a boundary without gaps; at width 100 the bars start
    // at 0, 12, 25, 37, 50 and so on.
    const int x0 = w * i / 8;
    const int x1 = w * (i + 1) / 8;
    painter.fillRect(x0, 0, x1 - x0, barsHeight, QColor::fromRgb(adjust(bars[i])));
  }
  // A grey ramp below the bars.
  for (int x = 0; x < w; ++x) {
    // Runs from 0 at the left to 255 at the right edge; the check on w avoids a division by zero
    // in a 1-pixel-wide picture.
    const int v = w > 1 ? x * 255 / (w - 1) : 0;
    painter.setPen(QColor::fromRgb(adjust(qRgb(v, v, v))));
    painter.drawLine(x, barsHeight, x, h - 1);
  }
  // A square that crosses the picture once every four seconds.
  const int side = std::max(4, std::min(w, h) / 6);
  const uint32_t period = 4000;
  const int travel = std::max(1, w - side);
  // The product is taken in 64 bits so it cannot overflow; at 320 x 240, side is 40 and travel
  // 280, so timeMs 2000 puts the square at x 140.
  const int x = static_cast<int>(static_cast<uint64_t>(timeMs % period) *
                                 static_cast<uint64_t>(travel) / period);
  // Centres the square vertically in the bar area: (160 - 40) / 2 = 60 for a 240-high picture.
  const int y = std::max(0, (barsHeight - side) / 2);
  painter.fillRect(x, y, side, side, QColor::fromRgb(adjust(qRgb(16, 16, 16))));
  painter.fillRect(x + side / 4, y + side / 4, side / 2, side / 2,
                   QColor::fromRgb(adjust(qRgb(235, 235, 235))));
  // The time as a row of binary blocks along the bottom (one block per bit of the tenths).
  const uint32_t tenths = timeMs / 100;
  const int block = std::max(2, w / 32);
  // Blocks stop at the right edge: at width 320 a block is 10 pixels and all 16 fit, while at
  // width 16 blocks are 2 pixels and only 8 fit. They bypass adjust, so the controls never change
  // them.
  for (int bit = 0; bit < 16 && (bit + 1) * block <= w; ++bit) {
    const bool set = (tenths >> bit) & 1u;
    painter.fillRect(bit * block, h - block, block, block,
                     set ? QColor(255, 255, 255) : QColor(0, 0, 0));
  }
  // Painting must end before the image is converted, so every fill is included.
  painter.end();
  // The result is 24-bit BGR, not the RGB32 used for drawing.
  return image.convertToFormat(QImage::Format_BGR888);
}

}  // namespace ovvideo
