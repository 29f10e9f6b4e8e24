// libFuzzer target for the sound file readers. The input, copied to an exactly sized block, is
// read as a GSM WAV (and its blocks decoded), as any WAV (and its sound decoded to mono), and
// as a wave-format record. Whatever they accept must lie inside the input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "gsm610/Gsm610.h"
#include "waveio/WavFile.h"
#include "waveio/WaveFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[size == 0 ? 1 : size]);
  if (size != 0) std::memcpy(copy.get(), data, size);

  gsm610::Gsm610Wav::Info info;
  if (gsm610::Gsm610Wav::parse(copy.get(), size, info)) {
    if (info.dataOffset > size || info.dataBytes > size - info.dataOffset) __builtin_trap();
    gsm610::Gsm610Decoder decoder;
    std::vector<std::int16_t> samples;
    decoder.decode(copy.get() + info.dataOffset, info.dataBytes, samples);
    if (samples.size() != info.dataBytes / gsm610::kBlockBytes * gsm610::kBlockSamples)
      __builtin_trap();
  }

  waveio::WavFile::Layout layout;
  if (waveio::WavFile::parse(copy.get(), size, layout)) {
    if (layout.dataOffset > size || layout.dataBytes > size - layout.dataOffset) __builtin_trap();
    std::vector<std::int16_t> mono;
    std::uint32_t rate = 0;
    if (waveio::WavFile::decodeMono(copy.get(), size, mono, rate) && !layout.format.supported())
      __builtin_trap();
  }

  waveio::WaveFormat format;
  if (waveio::WaveFormat::parse(copy.get(), size, format)) {
    const std::vector<std::uint8_t> bytes = format.bytes();
    waveio::WaveFormat again;
    if (!waveio::WaveFormat::parse(bytes.data(), bytes.size(), again) || !(again == format))
      __builtin_trap();
  }
  return 0;
}
