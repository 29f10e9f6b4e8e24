/*
 * Writes and reads GSM 6.10 WAV files. Writing puts the fixed 48-byte header (RIFF, a 20-byte fmt
 * record, the data chunk's header) in front of the blocks the encoder makes from all the samples
 * plus a silence-padded tail. Reading loads the file and lets WalkWavChunks find the format and
 * data chunks. parse() checks that the format is mono GSM with 65-byte blocks, then every whole
 * block is decoded with a fresh decoder.
 */
#include "gsm610/Gsm610Wav.h"

#include <QFile>

#include <cstring>
#include <fstream>
#include <iterator>

#include "gsm610/Gsm610.h"
#include "gsm610/WavChunks.h"
#include "platform/LittleEndian.h"
#include "platform/WaveFormatRecord.h"

namespace gsm610 {

void Gsm610Wav::writeHeader(uint8_t* out, uint32_t samplesPerSec, uint32_t dataBytes) {
  std::memcpy(out, "RIFF", 4);
  // The RIFF length counts everything after its own 8 bytes, which is 40 + dataBytes; 65 data
  // bytes give 105. It is summed in 64 bits and cut to 32.
  platform::PutLe32(out + 4, static_cast<uint32_t>(kHeaderBytes - 8 + uint64_t{dataBytes}));
  std::memcpy(out + 8, "WAVE", 4);
  std::memcpy(out + 12, "fmt ", 4);
  platform::PutLe32(out + 16, platform::WaveFormatRecord::kWithSamplesPerBlock);
  platform::WaveFormatRecord format;
  format.formatTag = kFormatTag;
  format.channels = 1;
  format.samplesPerSec = samplesPerSec;
  format.avgBytesPerSec = avgBytesPerSec(samplesPerSec);
  format.blockAlign = kBlockBytes;
  format.bitsPerSample = 0;
  // Two extra bytes follow the base record; they hold samplesPerBlock.
  format.extraSize = 2;
  format.samplesPerBlock = kBlockSamples;
  platform::WriteWaveFormatRecord(format, out + 20);
  std::memcpy(out + 40, "data", 4);
  platform::PutLe32(out + 44, dataBytes);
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
        const std::optional<platform::WaveFormatRecord> r =
            platform::ReadWaveFormatRecord(format, length);
        if (!r || !r->hasSampleSize()) return false;
        if (r->formatTag != kFormatTag || r->channels != 1 || r->blockAlign != kBlockBytes)
          return false;
        // samplesPerBlock is checked only when the record carries it with at least 2 extra bytes;
        // otherwise 320 is taken as given.
        if (r->hasSamplesPerBlock() && r->extraSize >= 2 && r->samplesPerBlock != kBlockSamples)
          return false;
        info.samplesPerSec = r->samplesPerSec;
        info.avgBytesPerSec = r->avgBytesPerSec;
        // A zero rate fails the walk. The rate fields of info may already be set even when parse()
        // returns false.
        return info.samplesPerSec != 0;
      },
      data);
  if (!found) return false;
  info.dataOffset = data.offset;
  info.dataBytes = data.bytes;
  return true;
}

bool Gsm610Wav::readFile(const QString& path, std::vector<int16_t>& samples,
                         uint32_t& samplesPerSec) {
  std::vector<uint8_t> bytes;
  if (!ReadWavFileBytes(path, bytes)) return false;
  Info info;
  if (!parse(bytes.data(), bytes.size(), info)) return false;
  Gsm610Decoder decoder;
  samples.clear();
  // dataBytes is already cut to the file's length, so decoding never reads past the end. Any
  // rejected block fails the whole read.
  if (!decoder.decode(bytes.data() + info.dataOffset, info.dataBytes, samples)) return false;
  // samplesPerSec is untouched on every failure, while samples may hold partly decoded output.
  samplesPerSec = info.samplesPerSec;
  return true;
}

bool Gsm610Wav::writeFile(const QString& path, const int16_t* samples, size_t count,
                          uint32_t samplesPerSec) {
  Gsm610Encoder encoder;
  std::vector<uint8_t> data;
  // Zero samples give no blocks, so the file is a bare 48-byte header.
  if (!encoder.encode(samples, count, data) || !encoder.flush(data)) return false;
  // Keeps both the RIFF length (40 plus the data size) and the data length within 32 bits.
  if (data.size() > UINT32_MAX - kHeaderBytes) return false;
  std::ofstream out(QFile::encodeName(path).toStdString(), std::ios::binary | std::ios::trunc);
  if (!out) return false;
  const std::vector<uint8_t> head = header(samplesPerSec, static_cast<uint32_t>(data.size()));
  out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  out.close();
  // close() flushes the buffer first, so a late write error also shows in the stream state.
  return static_cast<bool>(out);
}

}  // namespace gsm610
