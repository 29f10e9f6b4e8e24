/*
 * Turns a message's stored sound into PCM frames for a sound output. GSM 6.10 mono is decoded into
 * an owned 16-bit buffer, while PCM is viewed in place. The stored bytes per frame, together with
 * the buffer timing, give a fixed milliseconds-per-frame figure that clockMsAt multiplies by
 * frames heard.
 */
#include "SoundSource.h"

#include <cstring>

#include "gsm610/Gsm610Decoder.h"

namespace vextract {

uint32_t PcmLayout::frameBytes() const {
  const uint32_t sampleBytes = kind == SampleKind::U8    ? 1
                               : kind == SampleKind::S16 ? 2
                               : kind == SampleKind::S24 ? 3
                                                         : 4;
  return sampleBytes * channels;
}

std::optional<SoundSource> SoundSource::Make(std::span<const uint8_t> stored,
                                             const messagecore::AudioFormat& format,
                                             const messagecore::SoundBufferTiming& timing,
                                             std::string& why) {
  // S divides the stored bytes per frame below, so a zero buffer size or a non-positive duration
  // is refused here.
  if (timing.bytes == 0 || !(timing.ms > 0)) {
    why = "the sound has no buffer timing";
    return std::nullopt;
  }
  SoundSource source;
  // Stored bytes per PCM frame: the clock advances D ms for each S stored bytes heard.
  double storedBytesPerFrame = 0;
  if (format.formatTag == messagecore::kFormatTagGsm610) {
    if (format.channels != 1 || format.blockAlign != messagecore::kGsmBlockBytes) {
      why = "GSM 6.10 sound other than mono 65-byte blocks";
      return std::nullopt;
    }
    gsm610::Gsm610Decoder decoder;
    std::vector<int16_t> samples;
    if (!decoder.valid()) {
      why = "the GSM 6.10 decoder cannot start";
      return std::nullopt;
    }
    // The decoded samples are copied as raw bytes in native order, and pcm() then prefers this
    // buffer over pcm_.
    decoder.decode(stored.data(), stored.size(), samples);  // a bad block plays as silence
    source.decoded_.resize(samples.size() * sizeof(int16_t));
    if (!samples.empty())
      std::memcpy(source.decoded_.data(), samples.data(), source.decoded_.size());
    source.layout_ = {SampleKind::S16, 1, format.samplesPerSec};
    storedBytesPerFrame =
        static_cast<double>(messagecore::kGsmBlockBytes) / messagecore::kGsmBlockSamples;
  } else if (format.formatTag == messagecore::kFormatTagPcm) {
    SampleKind kind;
    switch (format.bitsPerSample) {
      case 8:
        kind = SampleKind::U8;
        break;
      case 16:
        kind = SampleKind::S16;
        break;
      case 24:
        kind = SampleKind::S24;
        break;
      case 32:
        kind = SampleKind::S32;
        break;
      default:
        why = "PCM sound of " + std::to_string(format.bitsPerSample) + " bits per sample";
        return std::nullopt;
    }
    source.layout_ = {kind, format.channels, format.samplesPerSec};
    // Channels must be 1 to 8 and the block align must equal one frame, for example 4 bytes for
    // 16-bit stereo.
    if (format.channels == 0 || format.channels > 8 ||
        format.blockAlign != source.layout_.frameBytes()) {
      why = "PCM sound whose block align does not match its channels and bits";
      return std::nullopt;
    }
    // pcm_ only views the caller's bytes, so `stored` must outlive this source.
    source.pcm_ = stored;
    storedBytesPerFrame = source.layout_.frameBytes();
  } else {
    why = "sound of format tag " + std::to_string(format.formatTag);
    return std::nullopt;
  }
  if (source.layout_.rate == 0) {
    why = "sound with a sample rate of 0";
    return std::nullopt;
  }
  // A trailing partial frame is dropped: 10 bytes of 4-byte frames give 2 frames.
  source.frameCount_ = source.pcm().size() / source.layout_.frameBytes();
  // With 4-byte frames and S = 4000, D = 250, a frame lasts 4 / 4000 x 250 = 0.25 ms, whatever the
  // stated sample rate.
  source.msPerFrame_ = storedBytesPerFrame / timing.bytes * timing.ms;
  return source;
}

std::span<const uint8_t> SoundSource::frames(uint64_t first, uint64_t count) const {
  // A start at or past the end gives nothing, and the count is cut so that first + count never
  // passes frameCount_.
  if (first >= frameCount_) return {};
  if (count > frameCount_ - first) count = frameCount_ - first;
  const size_t bytes = layout_.frameBytes();
  return pcm().subspan(first * bytes, count * bytes);
}

}  // namespace vextract
