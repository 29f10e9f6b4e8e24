/*
 * Builds the frame table by walking the video records, then marks its seek points by asking a
 * caller's decoder probe about each picture. SeekPointAtOrBefore reads those marks, so
 * MarkSeekPoints must run first; until then every entry needs its predecessor. The entries point
 * into the video span, which must outlive the table.
 */
#include "messagecore/FrameTable.h"

namespace messagecore {

FrameTable BuildFrameTable(std::span<const uint8_t> video, uint32_t version, ReadError* walkError) {
  FrameWalker walker(video, TraitsOfVersion(version).frameLength);
  FrameTable frames;
  while (const std::optional<FrameRecord> record = walker.next()) {
    FrameEntry frame;
    const std::span<const uint8_t> picture = record->picture();
    frame.Data = picture.data();
    frame.Length = static_cast<uint32_t>(picture.size());
    frame.Time = record->timeMs;
    frames.push_back(frame);
  }
  if (walkError) *walkError = walker.error();
  return frames;
}

void MarkSeekPoints(FrameTable& frames, const NeedsPreviousProbe& probe) {
  for (FrameEntry& frame : frames) {
    const std::optional<uint32_t> answer = probe ? probe(frame.picture()) : std::nullopt;
    // No probe, or an unreadable picture header, leaves the entry at 1, so it is never chosen as a
    // seek point.
    frame.NeedsPrevious = answer.value_or(1);
  }
}

int SeekPointAtOrBefore(const FrameTable& frames, int frame) {
  if (frame < 0 || static_cast<size_t>(frame) >= frames.size()) return -1;
  // Example: marks 0, 1, 1, 0, 1 give 0 for frame 2 and 3 for frame 4.
  for (int k = frame; k >= 0; --k)
    if (frames[static_cast<size_t>(k)].NeedsPrevious == 0) return k;
  return -1;
}

}  // namespace messagecore
