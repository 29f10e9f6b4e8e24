/*
 * Scans a RIFF WAVE image in memory chunk by chunk, handing each format chunk to a callback and
 * stopping at the first data chunk. It also loads whole files for that scan. Every chunk is
 * checked against the remaining bytes before its body is read.
 */
#include "gsm610/WavChunks.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "platform/LittleEndian.h"

namespace gsm610 {

bool WalkWavChunks(const uint8_t* bytes, size_t size,
                   const std::function<bool(const uint8_t*, uint32_t)>& onFormat, WavData& data) {
  if (bytes == nullptr || size < 12) return false;
  if (std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) return false;
  bool haveFormat = false;
  size_t at = 12;
  // at never exceeds size, because next > size fails below, so this subtraction cannot wrap. When
  // fewer than 8 bytes remain, the walk ends with false.
  while (size - at >= 8) {
    const uint8_t* chunk = bytes + at;
    const uint32_t length = platform::GetLe32(chunk + 4);
    const size_t body = at + 8;
    const size_t available = size - body;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (length > available || !onFormat(chunk + 8, length)) return false;
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat) return false;
      data.offset = body;
      // A data length beyond the file is cut to the bytes present rather than refused.
      data.bytes = std::min<size_t>(length, available);
      return true;
    }
    // Chunks are padded to an even length.
    const uint64_t next = uint64_t{body} + length + (length & 1u);
    if (next > size) return false;
    at = static_cast<size_t>(next);
  }
  return false;
}

bool ReadWavFileBytes(const QString& path, std::vector<uint8_t>& bytes) {
  constexpr uint64_t kMaxFileBytes = uint64_t{256} << 20;
  std::ifstream in(QFile::encodeName(path).toStdString(), std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const std::streamoff length = in.tellg();
  // tellg() gives -1 when it fails, which the first test catches.
  if (length < 0 || static_cast<uint64_t>(length) > kMaxFileBytes) return false;
  in.seekg(0);
  bytes.resize(static_cast<size_t>(length));
  return static_cast<bool>(in.read(reinterpret_cast<char*>(bytes.data()), length));
}

}  // namespace gsm610
