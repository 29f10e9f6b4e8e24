// Reads the sound of a WAV file held in memory or on disk: PCM 8-bit unsigned or 16-bit signed
// (any channel count) and GSM 6.10, as 16-bit samples mixed down to mono. Every chunk length is
// checked against the bytes present.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "waveio/WaveFormat.h"

namespace waveio {

class WavFile {
 public:
  struct Layout {
    WaveFormat format;
    size_t dataOffset = 0;  // first byte of the data chunk's contents
    size_t dataBytes = 0;   // its length, clipped to the bytes present
  };

  // Finds the format and data chunks of a RIFF/WAVE image. False when either is missing or the
  // format record is shorter than it announces.
  static bool parse(const uint8_t* bytes, size_t size, Layout& layout);

  // The data of a supported format as mono 16-bit samples. False for unsupported formats.
  static bool decodeMono(const uint8_t* bytes, size_t size, std::vector<int16_t>& samples,
                         uint32_t& samplesPerSec);

  // Reads and decodes a file (at most 256 MiB).
  static bool readMono(const QString& path, std::vector<int16_t>& samples, uint32_t& samplesPerSec);
};

}  // namespace waveio
