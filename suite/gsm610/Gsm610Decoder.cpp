/*
 * Wraps a libgsm handle set to the WAV49 packing and turns 65-byte blocks into 320 samples each,
 * either one block at a time or for a whole buffer. The handle lives in the hidden State, which
 * destroys it. createHandle() gives null when any setup step fails, and decoding then gives
 * silence and false.
 */
#include "gsm610/Gsm610Decoder.h"

#include <gsm.h>

#include <algorithm>
#include <cstring>

namespace gsm610 {
namespace {
constexpr size_t kBlockBytes = 65;
constexpr size_t kBlockSamples = 320;
constexpr size_t kFrameSamples = 160;

gsm createHandle() {
  gsm handle = gsm_create();
  if (handle == nullptr) return nullptr;
  int wav49 = 1;
  if (gsm_option(handle, GSM_OPT_WAV49, &wav49) < 0) {
    gsm_destroy(handle);
    return nullptr;
  }
  return handle;
}
}  // namespace

struct Gsm610Decoder::State {
  gsm handle = nullptr;
  ~State() {
    if (handle != nullptr) gsm_destroy(handle);
  }
};

Gsm610Decoder::Gsm610Decoder() : state_(std::make_unique<State>()) {
  state_->handle = createHandle();
}

Gsm610Decoder::~Gsm610Decoder() = default;

bool Gsm610Decoder::valid() const { return state_->handle != nullptr; }

void Gsm610Decoder::reset() {
  // The old handle is destroyed before the new one is made. If creation fails, the decoder stays
  // invalid until a later reset succeeds.
  if (state_->handle != nullptr) gsm_destroy(state_->handle);
  state_->handle = createHandle();
}

bool Gsm610Decoder::decodeBlock(const uint8_t* block, int16_t* samples) {
  // Without an output buffer there is nowhere to put silence, so this is the one failure that
  // writes nothing.
  if (samples == nullptr) return false;
  if (!valid() || block == nullptr) {
    std::fill(samples, samples + kBlockSamples, int16_t{0});
    return false;
  }
  // libgsm takes its input through a non-const pointer; decode from a copy.
  gsm_byte bytes[kBlockBytes];
  std::memcpy(bytes, block, kBlockBytes);
  gsm_signal out[kBlockSamples];
  // The first frame of a block is read from 33 bytes, the second from the remaining 32.
  const bool ok = gsm_decode(state_->handle, bytes, out) == 0 &&
                  gsm_decode(state_->handle, bytes + 33, out + kFrameSamples) == 0;
  if (!ok) {
    std::fill(samples, samples + kBlockSamples, int16_t{0});
    return false;
  }
  std::memcpy(samples, out, sizeof(out));
  return true;
}

bool Gsm610Decoder::decode(const uint8_t* data, size_t bytes, std::vector<int16_t>& out) {
  if (bytes > 0 && data == nullptr) return false;
  bool ok = valid();
  // Example: 200 bytes hold 3 blocks (195 bytes), so out grows by 960 samples and the last 5 bytes
  // are skipped. A rejected block still fills its 320 slots, with silence.
  const size_t blocks = bytes / kBlockBytes;
  const size_t at = out.size();
  out.resize(at + blocks * kBlockSamples);
  for (size_t i = 0; i < blocks; ++i) {
    if (!decodeBlock(data + i * kBlockBytes, out.data() + at + i * kBlockSamples)) ok = false;
  }
  return ok;
}

}  // namespace gsm610
