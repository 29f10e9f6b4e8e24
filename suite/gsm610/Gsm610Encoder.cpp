/*
 * Turns 16-bit samples into WAV49-packed GSM blocks through a libgsm handle kept in the hidden
 * State. encode() keeps samples that do not fill a block in pending_ across calls and emits a
 * block each time 320 are gathered. flush() ends a stream by padding the remainder with zeros into
 * one last block. The handle carries codec state from frame to frame, so one encoder must receive
 * a stream's samples in order.
 */
#include "gsm610/Gsm610Encoder.h"

#include <gsm.h>

#include <algorithm>
#include <cstring>

namespace gsm610 {
namespace {
constexpr size_t kBlockBytes = 65;
constexpr size_t kBlockSamples = 320;
constexpr size_t kFrameSamples = 160;
}  // namespace

struct Gsm610Encoder::State {
  gsm handle = nullptr;
  ~State() {
    if (handle != nullptr) gsm_destroy(handle);
  }
};

Gsm610Encoder::Gsm610Encoder() : state_(std::make_unique<State>()) {
  state_->handle = gsm_create();
  // If creation or the WAV49 option fails, the handle is left null and valid() is false.
  if (state_->handle == nullptr) return;
  int wav49 = 1;
  if (gsm_option(state_->handle, GSM_OPT_WAV49, &wav49) < 0) {
    gsm_destroy(state_->handle);
    state_->handle = nullptr;
  }
}

Gsm610Encoder::~Gsm610Encoder() = default;

bool Gsm610Encoder::valid() const { return state_->handle != nullptr; }

bool Gsm610Encoder::encodeBlock(const int16_t* samples, uint8_t* block) {
  if (!valid() || samples == nullptr || block == nullptr) return false;
  // libgsm reads its input through a non-const pointer; hand it a copy.
  gsm_signal frame[kBlockSamples];
  std::memcpy(frame, samples, sizeof(frame));
  // In the WAV variant the first frame of a block packs into 32 bytes (plus half a byte carried
  // into the second), the second into the following 33.
  gsm_encode(state_->handle, frame, block);
  gsm_encode(state_->handle, frame + kFrameSamples, block + 32);
  return true;
}

bool Gsm610Encoder::encode(const int16_t* samples, size_t count, std::vector<uint8_t>& out) {
  if (!valid()) return false;
  if (count > 0 && samples == nullptr) return false;
  size_t used = 0;
  if (!pending_.empty()) {
    // Example: with 300 waiting and 50 arriving, 20 complete a block. The loop below then finds 30
    // left, fewer than 320, and those 30 wait.
    const size_t take = std::min(kBlockSamples - pending_.size(), count);
    pending_.insert(pending_.end(), samples, samples + take);
    used = take;
    // Still short of a block: every new sample was absorbed and nothing is emitted.
    if (pending_.size() < kBlockSamples) return true;
    const size_t at = out.size();
    out.resize(at + kBlockBytes);
    encodeBlock(pending_.data(), out.data() + at);
    pending_.clear();
  }
  while (count - used >= kBlockSamples) {
    const size_t at = out.size();
    out.resize(at + kBlockBytes);
    encodeBlock(samples + used, out.data() + at);
    used += kBlockSamples;
  }
  // This replaces pending_, which is empty here: either it started empty or it was just cleared.
  pending_.assign(samples + used, samples + count);
  return true;
}

bool Gsm610Encoder::flush(std::vector<uint8_t>& out) {
  if (!valid()) return false;
  if (pending_.empty()) return true;
  // Example: 100 waiting samples get 220 zeros appended, making one full block.
  pending_.resize(kBlockSamples, 0);
  const size_t at = out.size();
  out.resize(at + kBlockBytes);
  encodeBlock(pending_.data(), out.data() + at);
  pending_.clear();
  return true;
}

}  // namespace gsm610
