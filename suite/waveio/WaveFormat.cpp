/*
 * Builds, checks and converts wave-format records. The factory functions fill in the derived
 * fields for PCM and GSM 6.10. parse copies a platform record after checking that its announced
 * extra bytes are present, and bytes writes the little-endian form back out. supported and
 * framesIn are what the device classes use to accept a format and to size its data.
 */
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
  // Bytes per frame: for 16-bit stereo this is 2 x 2 = 4, so at 44100 Hz nAvgBytesPerSec comes out
  // as 176400.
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
  // The product is widened to 64 bits so it cannot overflow. At 11025 Hz, 11025 x 65 / 320 gives
  // 2239 bytes per second, rounded down.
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
  // samplesPerBlock is read only when the record carries at least two extra bytes; otherwise the
  // field stays 0.
  f.wSamplesPerBlock = f.cbSize >= 2 ? r->samplesPerBlock : 0;
  format = f;
  return true;
}

std::vector<uint8_t> WaveFormat::bytes() const {
  // Written in place into a record of its final size (appending field by field makes GCC 12 at
  // -O3 warn about the small inserts it inlines).
  std::vector<uint8_t> out(18 + size_t{cbSize}, 0);
  platform::PutLe16(out.data(), wFormatTag);
  platform::PutLe16(out.data() + 2, nChannels);
  platform::PutLe32(out.data() + 4, nSamplesPerSec);
  platform::PutLe32(out.data() + 8, nAvgBytesPerSec);
  platform::PutLe16(out.data() + 12, nBlockAlign);
  platform::PutLe16(out.data() + 14, wBitsPerSample);
  platform::PutLe16(out.data() + 16, cbSize);
  // Extra bytes beyond the first two stay zero, and with cbSize 0 the record is exactly 18 bytes.
  if (cbSize >= 2) platform::PutLe16(out.data() + 18, wSamplesPerBlock);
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
  // Only whole units count. For GSM, 200 bytes are 3 blocks, or 960 frames; for 16-bit stereo PCM,
  // 10 bytes are 2 frames. A zero nBlockAlign returns 0 above instead of dividing by zero.
  const uint64_t units = bytes / nBlockAlign;
  return isGsm610() ? units * kGsmBlockSamples : units;
}

}  // namespace waveio
