#include "waveio/WaveFormat.h"

#include <algorithm>

#include "platform/LittleEndian.h"
#include "platform/WaveFormatRecord.h"

namespace waveio {
namespace {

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
  f.nAvgBytesPerSec =
      static_cast<uint32_t>(uint64_t{samplesPerSec} * kGsmBlockBytes / kGsmBlockSamples);
  f.nBlockAlign = kGsmBlockBytes;
  f.wBitsPerSample = 0;
  f.cbSize = 2;
  f.wSamplesPerBlock = kGsmBlockSamples;
  return f;
}

bool WaveFormat::parse(const uint8_t* bytes, size_t size, WaveFormat& format) {
  const std::optional<platform::WaveFormatRecord> r = platform::ReadWaveFormatRecord(bytes, size);
  if (!r || !r->hasSampleSize()) return false;
  // The extra bytes the record announces must be there.
  if (r->extraSize > size - std::min<size_t>(size, platform::WaveFormatRecord::kWithExtraSize))
    return false;
  WaveFormat f;
  f.wFormatTag = r->formatTag;
  f.nChannels = r->channels;
  f.nSamplesPerSec = r->samplesPerSec;
  f.nAvgBytesPerSec = r->avgBytesPerSec;
  f.nBlockAlign = r->blockAlign;
  f.wBitsPerSample = r->bitsPerSample;
  f.cbSize = r->extraSize;
  f.wSamplesPerBlock = f.cbSize >= 2 ? r->samplesPerBlock : 0;
  format = f;
  return true;
}

std::vector<uint8_t> WaveFormat::bytes() const {
  std::vector<uint8_t> out;
  platform::AppendLe16(out, wFormatTag);
  platform::AppendLe16(out, nChannels);
  platform::AppendLe32(out, nSamplesPerSec);
  platform::AppendLe32(out, nAvgBytesPerSec);
  platform::AppendLe16(out, nBlockAlign);
  platform::AppendLe16(out, wBitsPerSample);
  platform::AppendLe16(out, cbSize);
  if (cbSize >= 2) platform::AppendLe16(out, wSamplesPerBlock);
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
