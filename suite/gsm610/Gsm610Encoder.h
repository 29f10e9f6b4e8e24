// Encodes 16-bit mono samples into 65-byte GSM 6.10 blocks (WAV variant). Samples may arrive
// in pieces of any length; whole blocks come out as soon as 320 samples are there, and
// flush() pads the remainder with silence into a last block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace gsm610 {

class Gsm610Encoder {
 public:
  Gsm610Encoder();
  ~Gsm610Encoder();
  Gsm610Encoder(const Gsm610Encoder&) = delete;
  Gsm610Encoder& operator=(const Gsm610Encoder&) = delete;

  // False when the codec could not be set up (then every call fails).
  bool valid() const;

  // Encodes exactly 320 samples into 65 bytes at `block`.
  bool encodeBlock(const int16_t* samples, uint8_t* block);

  // Appends a block to `out` for every 320 samples gathered so far; the rest waits for more.
  bool encode(const int16_t* samples, size_t count, std::vector<uint8_t>& out);

  // Samples waiting for a full block (0..319).
  size_t pending() const { return pending_.size(); }

  // Appends one last block for the waiting samples, padded with silence; nothing when none wait.
  bool flush(std::vector<uint8_t>& out);

 private:
  struct State;
  std::unique_ptr<State> state_;
  std::vector<int16_t> pending_;
};

}  // namespace gsm610
