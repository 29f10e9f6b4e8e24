// The frame table of a message's video data and its seek points: one entry per picture record,
// whether each picture decodes without its predecessor, and decoding a picture from the nearest
// such picture before it. The message player and "vmsg frame" both decode a picture this way.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "outside/DecoderLibrary.h"

namespace player {

// One entry of the frame table.
struct VMFrame {
  const uint8_t* Data = nullptr;  // the compressed picture (record start + 8)
  uint32_t Length = 0;            // record length - 8, bytes
  uint32_t Time = 0;              // presentation time, ms from the start of the message
  int AudioBlock = -1;            // BlocksDone when the frame was first shown; -1 until then
  uint32_t NeedsPrevious = 1;     // 0: decodes without its predecessor (a place to seek from)
};

// The records of `video` in a message of `version` (its frame length width), up to the first
// one that does not fit; the entries point into `video`. Every entry needs its predecessor until
// MarkSeekPoints has looked.
std::vector<VMFrame> BuildFrameTable(std::span<const uint8_t> video, uint32_t version);

// The load pass: asks the decoder of each picture's header whether the picture needs its
// predecessor. A picture whose header cannot be read is no place to seek from. The decoder's
// reference picture is not touched.
void MarkSeekPoints(H263Handle decoder, std::vector<VMFrame>& frames);

// The nearest seek point at or before `frame`; -1 when there is none (or `frame` is no entry).
int SeekPointAtOrBefore(const std::vector<VMFrame>& frames, int frame);

// Decodes the pictures `first` .. `last` in order, each into `record` (the last picture's stays
// there). Returns the first picture that did not decode, or -1 when each did; a failed picture
// does not stop the run, as later ones may decode again.
int DecodeRun(H263Handle decoder, const std::vector<VMFrame>& frames, int first, int last,
              H263DecodeRecord& record);

}  // namespace player
