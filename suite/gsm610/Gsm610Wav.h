// The 48-byte WAV header of a GSM 6.10 sound file as the recorder writes it: "RIFF", the
// 20-byte format record (tag 0x31, mono, 65-byte blocks of 320 samples), then "data" with the
// data length at byte 44 and the blocks from byte 48. Reading accepts any RIFF/WAVE layout
// with a GSM 6.10 format chunk and a data chunk (for example one with a "fact" chunk).
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gsm610 {

class Gsm610Wav {
 public:
  static constexpr size_t kHeaderBytes = 48;
  static constexpr size_t kDataLengthOffset = 44;

  // Where the sound of a GSM WAV lies and at what rate.
  struct Info {
    uint32_t samplesPerSec = 0;  // Hz
    uint32_t avgBytesPerSec = 0;
    size_t dataOffset = 0;  // first byte of the blocks
    size_t dataBytes = 0;   // length of the data chunk, clipped to the bytes present
  };

  // The 48 header bytes for `dataBytes` bytes of blocks at `samplesPerSec`.
  static std::vector<uint8_t> header(uint32_t samplesPerSec, uint32_t dataBytes);

  // Writes the header bytes into `out` (48 bytes).
  static void writeHeader(uint8_t* out, uint32_t samplesPerSec, uint32_t dataBytes);

  // Reads the layout of a GSM WAV held in memory. False for anything that is not a RIFF/WAVE
  // with a mono GSM 6.10 format (65-byte blocks) and a data chunk.
  static bool parse(const uint8_t* bytes, size_t size, Info& info);

  // Reads a GSM WAV file and decodes all of its whole blocks.
  static bool readFile(const QString& path, std::vector<int16_t>& samples, uint32_t& samplesPerSec);

  // Encodes the samples (the last block padded with silence) and writes a 48-byte-header file.
  static bool writeFile(const QString& path, const int16_t* samples, size_t count,
                        uint32_t samplesPerSec);
};

}  // namespace gsm610
