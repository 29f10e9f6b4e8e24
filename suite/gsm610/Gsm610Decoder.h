// Decodes 65-byte GSM 6.10 blocks (WAV variant) into 320 16-bit mono samples each. The decoder
// keeps the codec state between blocks, so one decoder is used per stream, in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace gsm610 {

class Gsm610Decoder {
 public:
  Gsm610Decoder();
  ~Gsm610Decoder();
  Gsm610Decoder(const Gsm610Decoder&) = delete;
  Gsm610Decoder& operator=(const Gsm610Decoder&) = delete;

  // False when the codec could not be set up (then every call fails).
  bool valid() const;

  // Decodes the 65 bytes at `block` into 320 samples. A block the codec rejects gives silence
  // and false.
  bool decodeBlock(const uint8_t* block, int16_t* samples);

  // Appends the samples of every whole block in `data` to `out`. A tail shorter than a block is
  // ignored. False when any block was rejected (its samples are silence).
  bool decode(const uint8_t* data, size_t bytes, std::vector<int16_t>& out);

  // Forgets the codec state (for a new stream or after a jump).
  void reset();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace gsm610
