// Little-endian integers in byte buffers: the byte order of every file this program reads and
// writes (message files, wave and AVI records, bitmaps). Reads take a pointer to at least 2 or
// 4 readable bytes; the caller checks the bounds.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

constexpr uint16_t GetLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

constexpr uint32_t GetLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

constexpr void PutLe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

constexpr void PutLe32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

inline void AppendLe16(std::vector<uint8_t>& out, uint16_t v) {
  const uint8_t bytes[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
  out.insert(out.end(), bytes, bytes + 2);
}

inline void AppendLe32(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t bytes[4];
  PutLe32(bytes, v);
  out.insert(out.end(), bytes, bytes + 4);
}

}  // namespace platform
