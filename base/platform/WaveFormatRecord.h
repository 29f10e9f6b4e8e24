// The wave-format record: the "fmt " chunk of a wave file, the format block of a message file
// and the sound stream's format in an AVI file all hold it. Read here once for every reader;
// each reader then applies its own rules to the fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/LittleEndian.h"

namespace platform {

struct WaveFormatRecord {
  // The plain record every format has: tag, channels, rates and block size.
  static constexpr std::size_t kShortest = 14;
  // With the sample size, the size of the extra bytes and the samples per block (GSM 6.10).
  static constexpr std::size_t kWithSampleSize = 16;
  static constexpr std::size_t kWithExtraSize = 18;
  static constexpr std::size_t kWithSamplesPerBlock = 20;

  uint16_t formatTag = 0;
  uint16_t channels = 0;
  uint32_t samplesPerSec = 0;
  uint32_t avgBytesPerSec = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;    // 0 when the record ends before it
  uint16_t extraSize = 0;        // cbSize; 0 when the record ends before it
  uint16_t samplesPerBlock = 0;  // the first extra field; 0 when the record ends before it
  std::size_t length = 0;        // bytes the record had

  bool hasSampleSize() const { return length >= kWithSampleSize; }
  bool hasExtraSize() const { return length >= kWithExtraSize; }
  bool hasSamplesPerBlock() const { return length >= kWithSamplesPerBlock; }
};

// Reads the fields `size` bytes hold; null when fewer than the shortest record.
inline std::optional<WaveFormatRecord> ReadWaveFormatRecord(const uint8_t* bytes,
                                                            std::size_t size) {
  if (bytes == nullptr || size < WaveFormatRecord::kShortest) return std::nullopt;
  WaveFormatRecord r;
  r.length = size;
  r.formatTag = GetLe16(bytes);
  r.channels = GetLe16(bytes + 2);
  r.samplesPerSec = GetLe32(bytes + 4);
  r.avgBytesPerSec = GetLe32(bytes + 8);
  r.blockAlign = GetLe16(bytes + 12);
  if (r.hasSampleSize()) r.bitsPerSample = GetLe16(bytes + 14);
  if (r.hasExtraSize()) r.extraSize = GetLe16(bytes + 16);
  if (r.hasSamplesPerBlock()) r.samplesPerBlock = GetLe16(bytes + 18);
  return r;
}

// Writes the 20-byte form (every field) to `out`.
inline void WriteWaveFormatRecord(const WaveFormatRecord& r, uint8_t* out) {
  PutLe16(out, r.formatTag);
  PutLe16(out + 2, r.channels);
  PutLe32(out + 4, r.samplesPerSec);
  PutLe32(out + 8, r.avgBytesPerSec);
  PutLe16(out + 12, r.blockAlign);
  PutLe16(out + 14, r.bitsPerSample);
  PutLe16(out + 16, r.extraSize);
  PutLe16(out + 18, r.samplesPerBlock);
}

}  // namespace platform
