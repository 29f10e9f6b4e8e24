/*
 * Decodes the pictures of a frame table with the H.263 decoder. MarkSeekPoints asks, for each
 * picture, only whether it needs its predecessor. DecodeRun decodes a run of pictures in order
 * through one record.
 */
#include "player/FrameDecoding.h"

#include <algorithm>

namespace player {

void MarkSeekPoints(H263Handle decoder, std::vector<VMFrame>& frames) {
  messagecore::MarkSeekPoints(
      frames, [decoder](std::span<const uint8_t> picture) -> std::optional<uint32_t> {
        H263DecodeRecord pass;
        pass.mode = H263_MODE_NEEDS_PREVIOUS;
        pass.input = picture.data();
        pass.inputLength = static_cast<uint32_t>(picture.size());
        // A header that cannot be read gives no answer.
        if (H263Decompress(decoder, &pass) == 0) return std::nullopt;
        return pass.needsPrevious;
      });
}

int DecodeRun(H263Handle decoder, const std::vector<VMFrame>& frames, int first, int last,
              H263DecodeRecord& record) {
  int failed = -1;
  // A first below 0 starts at 0; a first past last decodes nothing and returns -1.
  for (int k = std::max(first, 0); k <= last && static_cast<size_t>(k) < frames.size(); ++k) {
    const VMFrame& frame = frames[static_cast<size_t>(k)];
    record.mode = H263_MODE_DECODE;
    record.input = frame.Data;
    record.inputLength = frame.Length;
    if (H263Decompress(decoder, &record) == 0 && failed < 0) failed = k;
  }
  return failed;
}

}  // namespace player
