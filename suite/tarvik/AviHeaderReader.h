// Reads the header list of an AVI file (RIFF "AVI ", list "hdrl") without touching the media
// data. Every size in the file is checked against its container and the file's end, so any
// input, however damaged, gives either the facts or "not a readable AVI".
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "tarvik/AviInfo.h"

namespace tarvik {

class AviHeaderReader {
 public:
  // Largest header list read into memory (bytes); larger lists are refused.
  static constexpr uint32_t kMaxHeaderList = 16u << 20;

  static std::optional<AviInfo> readFile(const QString& path);
  static std::optional<AviInfo> readMemory(std::span<const uint8_t> bytes);
};

}  // namespace tarvik
