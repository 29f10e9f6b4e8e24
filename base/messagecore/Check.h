// Checks a whole message file held in memory: marker, header, video, sound, format block and
// every frame record, and summarises what it holds. The first problem found is given as its
// kind and one line of text.
#pragma once

#include "messagecore/Reader.h"
#include "messagecore/Result.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace messagecore {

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

// What kind of problem a check found.
enum class CheckProblem {
  None,
  NoMarker,           // no marker in the first kMarkerScanLimit bytes: no message at all
  Unreadable,         // a region the header names does not fit (see readError)
  ShortFormatBlock,   // a format block shorter than the 20-byte record
  UnplayableSound,    // a sound format no player can time (a rate, channels, ... of 0)
  PartialSoundBlock,  // the sound is not a whole number of its blocks
  FramesOutOfOrder,   // a frame's time is before its predecessor's
  NoFrames,           // the video data holds no frame record
};

// Why a check failed: the kind, the reader's error for Unreadable, and one line of text.
struct CheckFailure {
  CheckProblem problem = CheckProblem::None;
  ReadError readError = ReadError::None;
  std::string text;
};

// Checks everything a player reads, and refuses sound whose format no player can time or play
// (a sample rate, channel count, block align or byte rate of 0). An empty stub (no video, no
// sound named) is ok with summary.empty set.
Result<MessageSummary, CheckFailure> CheckMessage(std::span<const uint8_t> file);

}  // namespace messagecore
