/*
 * Lays grain over each test-pattern picture. The constructor turns the amplitude into a table that
 * maps a random byte to a signed change. grab takes bytes from a xorshift generator and shifts
 * every byte of each row by its change, clamped to 0..255. NoisyDevices offers this camera as its
 * one device and gives each opened camera a different seed.
 */
#include "support/NoisyCamera.h"

#include <algorithm>

namespace benchsupport {

NoisyCamera::NoisyCamera(Options options, int amplitude, uint64_t seed)
    : TestPatternCamera(std::move(options)), state_(seed | 1u) {
  const int span = 2 * std::clamp(amplitude, 0, 255) + 1;
  // Spreads the 256 bytes evenly over -a..a. For example, a=10 gives span 21: r=0 maps to -10 and
  // r=255 maps to 20-10 = 10.
  for (int r = 0; r < 256; ++r) change_[r] = static_cast<int16_t>(r * span / 256 - span / 2);
}

bool NoisyCamera::grab(uint32_t timeMs, QImage& picture) {
  if (!TestPatternCamera::grab(timeMs, picture)) return false;
  // Only width times bytes per pixel is touched on each line, so any padding at the end of a row
  // keeps its bytes.
  const int rowBytes = picture.width() * (picture.depth() / 8);
  for (int row = 0; row < picture.height(); ++row) {
    uint8_t* line = picture.scanLine(row);
    // One 64-bit draw supplies eight bytes, shifted out one per colour value.
    for (int x = 0; x < rowBytes; x += 8) {
      state_ ^= state_ << 13;
      state_ ^= state_ >> 7;
      state_ ^= state_ << 17;
      uint64_t random = state_;
      for (int k = x; k < std::min(x + 8, rowBytes); ++k, random >>= 8)
        line[k] = static_cast<uint8_t>(std::clamp(line[k] + change_[random & 0xFF], 0, 255));
    }
  }
  return true;
}

std::vector<QString> NoisyDevices::deviceNames() {
  return {QString::fromLatin1(ovvideo::TestPatternCamera::kName)};
}

std::unique_ptr<ovvideo::VideoDevice> NoisyDevices::open(std::size_t index) {
  if (index != 0) return nullptr;
  ovvideo::TestPatternCamera::Options options;
  options.size = size_;
  // The pre-increment gives each open a seed distinct from the ones before it.
  return std::make_unique<NoisyCamera>(std::move(options), amplitude_,
                                       0x9E3779B97F4A7C15ull + ++opened_);
}

}  // namespace benchsupport
