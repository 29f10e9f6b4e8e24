/*
 * Builds the frame table from a message's video records and finds its seek points. BuildFrameTable
 * walks the records using the version's frame length field, MarkSeekPoints marks which pictures
 * stand alone, SeekPointAtOrBefore searches back for one, and DecodeRun decodes from there.
 */
#include "player/FrameTable.h"

#include <algorithm>

#include "messagefile/MessageFormat.h"
#include "messagefile/MessageReader.h"

namespace player {

std::vector<VMFrame> BuildFrameTable(std::span<const uint8_t> video, uint32_t version) {
  messagefile::FrameWalker walker(video, messagefile::TraitsOfVersion(version).frameLength);
  std::vector<VMFrame> frames;
  while (auto record = walker.next()) {
    VMFrame frame;
    const auto picture = record->picture();
    // The entry points into video, which must outlive the table.
    frame.Data = picture.data();
    frame.Length = static_cast<uint32_t>(picture.size());
    frame.Time = record->timeMs;
    frames.push_back(frame);
  }
  return frames;
}

void MarkSeekPoints(H263Handle decoder, std::vector<VMFrame>& frames) {
  for (VMFrame& frame : frames) {
    H263DecodeRecord pass;
    pass.mode = H263_MODE_NEEDS_PREVIOUS;
    pass.input = frame.Data;
    pass.inputLength = frame.Length;
    const bool read = H263Decompress(decoder, &pass) != 0;
    // A picture whose header cannot be read counts as needing its predecessor, so it is never a
    // seek point.
    frame.NeedsPrevious = read ? pass.needsPrevious : 1;
  }
}

int SeekPointAtOrBefore(const std::vector<VMFrame>& frames, int frame) {
  if (frame < 0 || static_cast<size_t>(frame) >= frames.size()) return -1;
  // With NeedsPrevious [0,1,1,0,1], frame 2 gives 0 and frame 4 gives 3.
  for (int k = frame; k >= 0; --k)
    if (frames[static_cast<size_t>(k)].NeedsPrevious == 0) return k;
  return -1;
}

int DecodeRun(H263Handle decoder, const std::vector<VMFrame>& frames, int first, int last,
              H263DecodeRecord& record) {
  int failed = -1;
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
