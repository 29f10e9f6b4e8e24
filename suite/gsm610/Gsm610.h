// GSM 6.10 in its WAV variant: 320 samples of 16-bit mono sound packed into one 65-byte block
// (two 160-sample frames of 33 and 32 bytes). This header gathers the codec's numbers and the
// encoder, the decoder and the 48-byte WAV layout used by the recorder and the message files.
#pragma once

#include <cstdint>

#include "gsm610/Gsm610Decoder.h"
#include "gsm610/Gsm610Encoder.h"
#include "gsm610/Gsm610Wav.h"

namespace gsm610 {

inline constexpr uint16_t kFormatTag = 0x0031;  // wFormatTag of GSM 6.10
inline constexpr uint32_t kBlockBytes = 65;     // bytes per block (nBlockAlign)
inline constexpr uint32_t kBlockSamples = 320;  // samples per block (wSamplesPerBlock)

// nAvgBytesPerSec for a sample rate: whole blocks per second times 65, rounded down
// (11025 -> 2239, 8000 -> 1625).
constexpr uint32_t avgBytesPerSec(uint32_t samplesPerSec) {
  return static_cast<uint32_t>(uint64_t{samplesPerSec} * kBlockBytes / kBlockSamples);
}

}  // namespace gsm610
