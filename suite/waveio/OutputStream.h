// What a sound backend gives the wave-out device: a 16-bit PCM sink that plays chunks in the
// order queued and reports each chunk when it has been played. The wave-out device does all
// header bookkeeping; a backend only moves samples.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace waveio {

// Sample layout of a backend stream: signed 16-bit little-endian, interleaved channels.
struct PcmParameters {
  uint32_t samplesPerSec = 11025;  // Hz
  uint16_t channels = 1;           // 1 or 2
  bool operator==(const PcmParameters&) const = default;
};

class OutputStream {
 public:
  // Called in queue order from the backend's thread, holding no lock of the backend; `id` is the
  // value given to queue(). Every chunk is reported at most once; flushed chunks never are.
  using Played = std::function<void(uint64_t id)>;

  virtual ~OutputStream() = default;  // stops and joins the backend's thread; reports nothing more

  // Appends interleaved samples to play after everything queued before.
  virtual void queue(uint64_t id, std::vector<int16_t> samples) = 0;
  // Holds the play position; queued chunks stay queued.
  virtual void pause() = 0;
  // Continues from the held position.
  virtual void resume() = 0;
  // Drops every chunk not yet reported; returns their ids in queue order. Not paused afterwards.
  virtual std::vector<uint64_t> flush() = 0;
};

}  // namespace waveio
