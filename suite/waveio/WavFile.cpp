#include "waveio/WavFile.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "gsm610/Gsm610Decoder.h"

namespace waveio {
namespace {

uint32_t get32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

constexpr size_t kMaxFileBytes = size_t{256} << 20;

}  // namespace

bool WavFile::parse(const uint8_t* bytes, size_t size, Layout& layout) {
  if (bytes == nullptr || size < 12) return false;
  if (std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) return false;
  bool haveFormat = false;
  size_t at = 12;
  while (size - at >= 8) {
    const uint8_t* chunk = bytes + at;
    const uint32_t length = get32(chunk + 4);
    const size_t body = at + 8;
    const size_t available = size - body;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (length > available) return false;
      if (!WaveFormat::parse(chunk + 8, length, layout.format)) return false;
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat) return false;
      layout.dataOffset = body;
      layout.dataBytes = std::min<size_t>(length, available);
      return true;
    }
    const uint64_t next = uint64_t{body} + length + (length & 1u);
    if (next > size) return false;
    at = static_cast<size_t>(next);
  }
  return false;
}

bool WavFile::decodeMono(const uint8_t* bytes, size_t size, std::vector<int16_t>& samples, uint32_t& samplesPerSec) {
  Layout layout;
  if (!parse(bytes, size, layout) || !layout.format.supported()) return false;
  const WaveFormat& f = layout.format;
  const uint8_t* data = bytes + layout.dataOffset;
  samples.clear();
  if (f.isGsm610()) {
    gsm610::Gsm610Decoder decoder;
    if (!decoder.decode(data, layout.dataBytes, samples)) return false;
  } else {
    const size_t frames = layout.dataBytes / f.nBlockAlign;
    samples.reserve(frames);
    for (size_t i = 0; i < frames; ++i) {
      const uint8_t* frame = data + i * f.nBlockAlign;
      int32_t sum = 0;
      for (uint16_t c = 0; c < f.nChannels; ++c) {
        if (f.wBitsPerSample == 8) {
          sum += (int32_t{frame[c]} - 128) * 256;
        } else {
          sum += static_cast<int16_t>(static_cast<uint16_t>(frame[2 * c] | (frame[2 * c + 1] << 8)));
        }
      }
      samples.push_back(static_cast<int16_t>(sum / f.nChannels));
    }
  }
  samplesPerSec = f.nSamplesPerSec;
  return true;
}

bool WavFile::readMono(const std::string& path, std::vector<int16_t>& samples, uint32_t& samplesPerSec) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const std::streamoff length = in.tellg();
  if (length < 0 || static_cast<uint64_t>(length) > kMaxFileBytes) return false;
  in.seekg(0);
  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  if (!in.read(reinterpret_cast<char*>(bytes.data()), length)) return false;
  return decodeMono(bytes.data(), bytes.size(), samples, samplesPerSec);
}

}  // namespace waveio
