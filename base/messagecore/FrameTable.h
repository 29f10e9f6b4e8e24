// The frame table of a message's video data: one entry per picture record (where its picture
// lies, its time, the sound buffer it was first shown at) and its seek points, the pictures
// that decode without their predecessor. Whether a picture is one is the decoder's answer; the
// table asks whatever decoder its player has through a small function.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "messagecore/Reader.h"

namespace messagecore {

// One entry of the frame table. The fields keep the names of the player's design.
struct FrameEntry {
  const uint8_t* Data = nullptr;  // the compressed picture (record start + 8)
  uint32_t Length = 0;            // record length - 8, bytes
  uint32_t Time = 0;              // presentation time, ms from the start of the message
  int AudioBlock = -1;         // sound buffers done when the frame was first shown; -1 until then
  uint32_t NeedsPrevious = 1;  // 0: decodes without its predecessor (a place to seek from)

  std::span<const uint8_t> picture() const { return {Data, Length}; }
};

using FrameTable = std::vector<FrameEntry>;

// The records of `video` in a message of `version` (its frame length width), up to the first
// one that does not fit; the entries point into `video`. Every entry needs its predecessor until
// MarkSeekPoints has looked. `walkError`, when given, receives why the walk ended
// (ReadError::None when it ended at a length of 0 or at the end of the data).
FrameTable BuildFrameTable(std::span<const uint8_t> video, uint32_t version,
                           ReadError* walkError = nullptr);

// A decoder's answer for one picture: 0 when it decodes without its predecessor, non-zero when it
// needs it; nothing when the picture's header cannot be read.
using NeedsPreviousProbe = std::function<std::optional<uint32_t>(std::span<const uint8_t>)>;

// The load pass: asks `probe` about each picture in order. A picture whose header cannot be
// read is no place to seek from.
void MarkSeekPoints(FrameTable& frames, const NeedsPreviousProbe& probe);

// The nearest seek point at or before `frame`; -1 when there is none (or `frame` is no entry).
int SeekPointAtOrBefore(const FrameTable& frames, int frame);

}  // namespace messagecore
