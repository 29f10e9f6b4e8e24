// Checks a whole message file held in memory: marker, header, video, sound, format block and
// every frame record, and summarises what it holds. Used by the vmsg tool and the player stub;
// the first problem found is given as one line of text.
#pragma once

#include "messagefile/MessageReader.h"
#include "platform/Result.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace messagefile {

struct MessageSummary {
  uint32_t headerOffset = 0;  // H
  MessageHeader header;
  VersionTraits traits;
  bool empty = false;  // a stub: the header names neither video nor sound
  uint32_t frameCount = 0;
  uint32_t firstFrameMs = 0;                // time of the first frame record
  uint32_t lastFrameMs = 0;                 // time of the last frame record
  uint32_t audioBytes = 0;                  // A
  std::optional<uint32_t> formatBlockSize;  // F, when the version reads a format block and A > 0
  std::optional<AudioFormat> audioFormat;   // read from the block, or assumed by the version
};

// Checks everything a player reads, and refuses sound whose format no player can time or play
// (a sample rate, channel count, block align or byte rate of 0). An empty stub (no video, no
// sound named) is ok with summary.empty set. A failure's text is one line.
platform::Result<MessageSummary> CheckMessage(std::span<const uint8_t> file);

}  // namespace messagefile
