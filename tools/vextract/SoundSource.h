// The message's sound as PCM frames for a sound output, and the playback clock it gives: GSM
// 6.10 decoded to 16-bit mono, PCM passed on as stored. A frame position turns into the
// message's clock through the buffer timing of the message's version (S bytes of stored sound
// last D milliseconds), the same rule the panel's player counts returned buffers with.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "messagecore/Format.h"

namespace vextract {

// How the samples are laid out, in the sound output's terms.
enum class SampleKind { U8, S16, S24, S32 };

struct PcmLayout {
  SampleKind kind = SampleKind::S16;
  uint32_t channels = 1;
  uint32_t rate = 8000;  // frames per second
  uint32_t frameBytes() const;
};

class SoundSource {
 public:
  // Nothing, with `why` set, when the sound is of a kind this player cannot play.
  static std::optional<SoundSource> Make(std::span<const uint8_t> stored,
                                         const messagecore::AudioFormat& format,
                                         const messagecore::SoundBufferTiming& timing,
                                         std::string& why);

  const PcmLayout& layout() const { return layout_; }
  uint64_t frameCount() const { return frameCount_; }
  // The PCM bytes of frames [first, first + count) (cut at the end).
  std::span<const uint8_t> frames(uint64_t first, uint64_t count) const;
  // The message's clock when `played` frames have been heard.
  double clockMsAt(uint64_t played) const { return static_cast<double>(played) * msPerFrame_; }

 private:
  std::span<const uint8_t> pcm() const { return decoded_.empty() ? pcm_ : decoded_; }

  PcmLayout layout_;
  std::vector<uint8_t> decoded_;  // GSM: the decoded samples
  std::span<const uint8_t> pcm_;  // PCM: the stored bytes, played as they are
  uint64_t frameCount_ = 0;
  double msPerFrame_ = 0;
};

}  // namespace vextract
