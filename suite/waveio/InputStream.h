// What a sound backend gives the wave-in device: a 16-bit PCM source that delivers interleaved
// samples from its own thread while started, at the stream's real rate.
#pragma once

#include <cstdint>
#include <functional>

#include "waveio/OutputStream.h"

namespace waveio {

class InputStream {
 public:
  // Called from the backend's thread, holding no lock of the backend, with `frames` sample frames
  // (frames x channels samples).
  using Captured = std::function<void(const int16_t* samples, uint32_t frames)>;

  virtual ~InputStream() = default;  // stops and joins the backend's thread

  // Starts delivering from now on; true when the source runs.
  virtual bool start() = 0;
  // Stops delivering; no call of Captured starts after stop() returns.
  virtual void stop() = 0;
};

}  // namespace waveio
