#include "gsm610/Gsm610Wav.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "gsm610/Gsm610.h"
#include "gsm610/WavChunks.h"

namespace gsm610 {
namespace {

void put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t get32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

}  // namespace

void Gsm610Wav::writeHeader(uint8_t* out, uint32_t samplesPerSec, uint32_t dataBytes) {
  std::memcpy(out, "RIFF", 4);
  put32(out + 4, static_cast<uint32_t>(kHeaderBytes - 8 + uint64_t{dataBytes}));
  std::memcpy(out + 8, "WAVE", 4);
  std::memcpy(out + 12, "fmt ", 4);
  put32(out + 16, 20);
  put16(out + 20, kFormatTag);
  put16(out + 22, 1);
  put32(out + 24, samplesPerSec);
  put32(out + 28, avgBytesPerSec(samplesPerSec));
  put16(out + 32, kBlockBytes);
  put16(out + 34, 0);
  put16(out + 36, 2);
  put16(out + 38, kBlockSamples);
  std::memcpy(out + 40, "data", 4);
  put32(out + 44, dataBytes);
}

std::vector<uint8_t> Gsm610Wav::header(uint32_t samplesPerSec, uint32_t dataBytes) {
  std::vector<uint8_t> bytes(kHeaderBytes);
  writeHeader(bytes.data(), samplesPerSec, dataBytes);
  return bytes;
}

bool Gsm610Wav::parse(const uint8_t* bytes, size_t size, Info& info) {
  WavData data;
  const bool found = WalkWavChunks(
      bytes, size,
      [&](const uint8_t* format, uint32_t length) {
        if (length < 16) return false;
        const uint16_t tag = get16(format);
        const uint16_t channels = get16(format + 2);
        const uint16_t align = get16(format + 12);
        if (tag != kFormatTag || channels != 1 || align != kBlockBytes) return false;
        if (length >= 20 && get16(format + 16) >= 2 && get16(format + 18) != kBlockSamples) return false;
        info.samplesPerSec = get32(format + 4);
        info.avgBytesPerSec = get32(format + 8);
        return info.samplesPerSec != 0;
      },
      data);
  if (!found) return false;
  info.dataOffset = data.offset;
  info.dataBytes = data.bytes;
  return true;
}

bool Gsm610Wav::readFile(const std::string& path, std::vector<int16_t>& samples, uint32_t& samplesPerSec) {
  std::vector<uint8_t> bytes;
  if (!ReadWavFileBytes(path, bytes)) return false;
  Info info;
  if (!parse(bytes.data(), bytes.size(), info)) return false;
  Gsm610Decoder decoder;
  samples.clear();
  if (!decoder.decode(bytes.data() + info.dataOffset, info.dataBytes, samples)) return false;
  samplesPerSec = info.samplesPerSec;
  return true;
}

bool Gsm610Wav::writeFile(const std::string& path, const int16_t* samples, size_t count, uint32_t samplesPerSec) {
  Gsm610Encoder encoder;
  std::vector<uint8_t> data;
  if (!encoder.encode(samples, count, data) || !encoder.flush(data)) return false;
  if (data.size() > UINT32_MAX - kHeaderBytes) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  const std::vector<uint8_t> head = header(samplesPerSec, static_cast<uint32_t>(data.size()));
  out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  out.close();
  return static_cast<bool>(out);
}

}  // namespace gsm610
