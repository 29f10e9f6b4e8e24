// The input meter's own ear: a 16-bit mono wave-in stream on the default input device, kept
// running while the mixer is open once the input level has been asked for, whose last block's
// peak is the input level.
#pragma once

#include <cstdint>
#include <memory>

namespace waveio {
class WaveIn;
}

namespace olvmixer {

class InputLevelMonitor {
 public:
  InputLevelMonitor();   // opens and starts the stream; a failure leaves the level at 0
  ~InputLevelMonitor();  // stops and closes it

  // Largest sample magnitude (0..32767) of the last block heard; 0 when no input could be opened.
  uint32_t peakLevel() const;
  bool listening() const { return in_ != nullptr; }

 private:
  std::unique_ptr<waveio::WaveIn> in_;
};

}  // namespace olvmixer
