// Decoding the pictures of a frame table with the suite's H.263 decoder: the load pass that
// finds the seek points, and decoding a run of pictures from one of them. The message player and
// "vmsg frame" both decode a picture this way.
#pragma once

#include <vector>

#include "outside/DecoderLibrary.h"
#include "player/FrameTable.h"

namespace player {

// The load pass: asks the decoder of each picture's header whether the picture needs its
// predecessor. A picture whose header cannot be read is no place to seek from. The decoder's
// reference picture is not touched.
void MarkSeekPoints(H263Handle decoder, std::vector<VMFrame>& frames);

// Decodes the pictures `first` .. `last` in order, each into `record` (the last picture's stays
// there). Returns the first picture that did not decode, or -1 when each did; a failed picture
// does not stop the run, as later ones may decode again.
int DecodeRun(H263Handle decoder, const std::vector<VMFrame>& frames, int first, int last,
              H263DecodeRecord& record);

}  // namespace player
