// A wave-format record: how sound bytes are laid out. The device layer plays and records PCM
// (tag 1; 8-bit unsigned or 16-bit signed little-endian, 1 or 2 channels) and GSM 6.10 (tag
// 0x31, mono, 65-byte blocks of 320 samples). Records travel as bytes (18 bytes plus cbSize
// extra bytes; the GSM record is 20 bytes with wSamplesPerBlock as its extra field).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace waveio {

inline constexpr uint16_t WAVE_FORMAT_PCM = 0x0001;
inline constexpr uint16_t WAVE_FORMAT_GSM610 = 0x0031;

struct WaveFormat {
  uint16_t wFormatTag = WAVE_FORMAT_PCM;
  uint16_t nChannels = 1;
  uint32_t nSamplesPerSec = 11025;   // Hz
  uint32_t nAvgBytesPerSec = 11025;  // bytes per second of the encoded stream
  uint16_t nBlockAlign = 1;          // bytes per sample frame (PCM) or per block (GSM: 65)
  uint16_t wBitsPerSample = 8;       // PCM: 8 or 16; GSM: 0
  uint16_t cbSize = 0;               // extra bytes after the 18-byte record
  uint16_t wSamplesPerBlock = 0;     // GSM only (cbSize >= 2): 320

  // PCM at `samplesPerSec` with `bits` (8 or 16) and `channels`; the derived fields filled in.
  static WaveFormat pcm(uint32_t samplesPerSec, uint16_t bits, uint16_t channels = 1);
  // GSM 6.10 mono at `samplesPerSec`: 65-byte blocks, 320 samples each, cbSize 2.
  static WaveFormat gsm610(uint32_t samplesPerSec = 11025);

  // Reads a record from bytes (at least 16 bytes; cbSize counted only when present). False when
  // the bytes are too short for what they announce.
  static bool parse(const uint8_t* bytes, size_t size, WaveFormat& format);
  // The record as bytes: 18 bytes plus cbSize (20 for GSM: cbSize 2 and wSamplesPerBlock).
  std::vector<uint8_t> bytes() const;

  bool isPcm() const { return wFormatTag == WAVE_FORMAT_PCM; }
  bool isGsm610() const { return wFormatTag == WAVE_FORMAT_GSM610; }

  // True when the device layer can play or record this format: consistent PCM (8 or 16 bits,
  // 1 or 2 channels, nBlockAlign = channels x bytes, 1000..192000 Hz) or mono GSM 6.10 with
  // 65-byte blocks (and 320 samples per block when stated) at 1000..48000 Hz.
  bool supported() const;

  // Sample frames held by `bytes` bytes of this format (whole blocks or frames only).
  uint64_t framesIn(uint64_t bytes) const;

  bool operator==(const WaveFormat&) const = default;
};

}  // namespace waveio
