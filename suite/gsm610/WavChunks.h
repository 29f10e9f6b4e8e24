// Walks the chunks of a RIFF WAVE file held in memory, for the WAV readers of the sound layer:
// each "fmt " chunk goes to the caller, and the walk ends at the first "data" chunk after one.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace gsm610 {

struct WavData {
  size_t offset = 0;  // first byte of the data chunk's body
  size_t bytes = 0;   // its length, cut to the bytes present
};

// `onFormat` gets the body of every "fmt " chunk (whole inside the file); returning false fails
// the walk. False also when the file is not RIFF WAVE, a chunk runs past the end, or no data
// chunk follows a format chunk.
bool WalkWavChunks(const uint8_t* bytes, size_t size,
                   const std::function<bool(const uint8_t*, uint32_t)>& onFormat, WavData& data);

// Reads a whole WAV file of at most 256 MiB into `bytes`; false when it cannot be read or is
// larger.
bool ReadWavFileBytes(const QString& path, std::vector<uint8_t>& bytes);

}  // namespace gsm610
