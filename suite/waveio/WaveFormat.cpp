#include "waveio/WaveFormat.h"

#include <algorithm>

namespace waveio {
namespace {

uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t get32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
void put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

constexpr uint16_t kGsmBlockBytes = 65;
constexpr uint16_t kGsmBlockSamples = 320;

}  // namespace

WaveFormat WaveFormat::pcm(uint32_t samplesPerSec, uint16_t bits, uint16_t channels) {
  WaveFormat f;
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = channels;
  f.nSamplesPerSec = samplesPerSec;
  f.wBitsPerSample = bits;
  f.nBlockAlign = static_cast<uint16_t>(channels * (bits / 8));
  f.nAvgBytesPerSec = samplesPerSec * f.nBlockAlign;
  f.cbSize = 0;
  f.wSamplesPerBlock = 0;
  return f;
}

WaveFormat WaveFormat::gsm610(uint32_t samplesPerSec) {
  WaveFormat f;
  f.wFormatTag = WAVE_FORMAT_GSM610;
  f.nChannels = 1;
  f.nSamplesPerSec = samplesPerSec;
  f.nAvgBytesPerSec = static_cast<uint32_t>(uint64_t{samplesPerSec} * kGsmBlockBytes / kGsmBlockSamples);
  f.nBlockAlign = kGsmBlockBytes;
  f.wBitsPerSample = 0;
  f.cbSize = 2;
  f.wSamplesPerBlock = kGsmBlockSamples;
  return f;
}

bool WaveFormat::parse(const uint8_t* bytes, size_t size, WaveFormat& format) {
  if (bytes == nullptr || size < 16) return false;
  WaveFormat f;
  f.wFormatTag = get16(bytes);
  f.nChannels = get16(bytes + 2);
  f.nSamplesPerSec = get32(bytes + 4);
  f.nAvgBytesPerSec = get32(bytes + 8);
  f.nBlockAlign = get16(bytes + 12);
  f.wBitsPerSample = get16(bytes + 14);
  f.cbSize = size >= 18 ? get16(bytes + 16) : 0;
  if (f.cbSize > size - std::min<size_t>(size, 18)) return false;
  f.wSamplesPerBlock = f.cbSize >= 2 ? get16(bytes + 18) : 0;
  format = f;
  return true;
}

std::vector<uint8_t> WaveFormat::bytes() const {
  std::vector<uint8_t> out;
  put16(out, wFormatTag);
  put16(out, nChannels);
  put32(out, nSamplesPerSec);
  put32(out, nAvgBytesPerSec);
  put16(out, nBlockAlign);
  put16(out, wBitsPerSample);
  put16(out, cbSize);
  if (cbSize >= 2) put16(out, wSamplesPerBlock);
  out.resize(18 + size_t{cbSize}, 0);
  return out;
}

bool WaveFormat::supported() const {
  if (isPcm()) {
    if (wBitsPerSample != 8 && wBitsPerSample != 16) return false;
    if (nChannels != 1 && nChannels != 2) return false;
    if (nSamplesPerSec < 1000 || nSamplesPerSec > 192000) return false;
    return nBlockAlign == nChannels * (wBitsPerSample / 8);
  }
  if (isGsm610()) {
    if (nChannels != 1 || nBlockAlign != kGsmBlockBytes) return false;
    if (nSamplesPerSec < 1000 || nSamplesPerSec > 48000) return false;
    return cbSize < 2 || wSamplesPerBlock == kGsmBlockSamples;
  }
  return false;
}

uint64_t WaveFormat::framesIn(uint64_t bytes) const {
  if (nBlockAlign == 0) return 0;
  const uint64_t units = bytes / nBlockAlign;
  return isGsm610() ? units * kGsmBlockSamples : units;
}

}  // namespace waveio
