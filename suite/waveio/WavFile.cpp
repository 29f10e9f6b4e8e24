/*
 * Turns a WAV file into mono 16-bit samples and its rate: readMono loads the bytes, decodeMono
 * lets parse walk the chunks, then hands GSM 6.10 data to the decoder or mixes each PCM frame of
 * the data chunk to one sample.
 */
#include "waveio/WavFile.h"

#include "gsm610/Gsm610Decoder.h"
#include "gsm610/WavChunks.h"
#include "platform/LittleEndian.h"

namespace waveio {

bool WavFile::parse(const uint8_t* bytes, size_t size, Layout& layout) {
  gsm610::WavData data;
  if (!gsm610::WalkWavChunks(
          bytes, size,
          [&](const uint8_t* format, uint32_t length) {
            return WaveFormat::parse(format, length, layout.format);
          },
          data))
    return false;
  layout.dataOffset = data.offset;
  layout.dataBytes = data.bytes;
  return true;
}

bool WavFile::decodeMono(const uint8_t* bytes, size_t size, std::vector<int16_t>& samples,
                         uint32_t& samplesPerSec) {
  Layout layout;
  if (!parse(bytes, size, layout) || !layout.format.supported()) return false;
  const WaveFormat& f = layout.format;
  const uint8_t* data = bytes + layout.dataOffset;
  samples.clear();
  if (f.isGsm610()) {
    gsm610::Gsm610Decoder decoder;
    if (!decoder.decode(data, layout.dataBytes, samples)) return false;
  } else {
    // A trailing partial frame is dropped: 10 data bytes with nBlockAlign 4 give 2 frames.
    const size_t frames = layout.dataBytes / f.nBlockAlign;
    samples.reserve(frames);
    for (size_t i = 0; i < frames; ++i) {
      const uint8_t* frame = data + i * f.nBlockAlign;
      int32_t sum = 0;
      for (uint16_t c = 0; c < f.nChannels; ++c) {
        if (f.wBitsPerSample == 8) {
          // 8-bit PCM is unsigned, so 128 is silence; 0 maps to -32768 and 255 to 32512.
          sum += (int32_t{frame[c]} - 128) * 256;
        } else {
          sum += static_cast<int16_t>(platform::GetLe16(frame + 2 * c));
        }
      }
      // The channel average truncates toward zero: stereo -3 and 0 give -1.
      samples.push_back(static_cast<int16_t>(sum / f.nChannels));
    }
  }
  samplesPerSec = f.nSamplesPerSec;
  return true;
}

bool WavFile::readMono(const QString& path, std::vector<int16_t>& samples,
                       uint32_t& samplesPerSec) {
  std::vector<uint8_t> bytes;
  if (!gsm610::ReadWavFileBytes(path, bytes)) return false;
  return decodeMono(bytes.data(), bytes.size(), samples, samplesPerSec);
}

}  // namespace waveio
