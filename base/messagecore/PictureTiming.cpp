/*
 * Picks pictures against a millisecond clock. NextDueFrame finds the next due entry after the one
 * shown, and IsLateFrame decides whether that entry is drawn. PictureSchedule keeps the index
 * shown last between calls and holds the frame table by reference, so the table must outlive it.
 */
#include "messagecore/PictureTiming.h"

namespace messagecore {

int NextDueFrame(const FrameTable& frames, int shown, uint32_t clockMs) {
  const int count = static_cast<int>(frames.size());
  // With times 0, 40, 80 and clock 50, calls from -1 give 0, then 1, then -1; frame 0 is late at
  // that clock since 40 < 50, so sound mode does not draw it.
  for (int k = shown + 1 < 0 ? 0 : shown + 1; k < count; ++k)
    if (frames[static_cast<size_t>(k)].Time <= clockMs) return k;
  return -1;
}

bool IsLateFrame(const FrameTable& frames, int frame, uint32_t clockMs) {
  if (frame < 0) return false;
  const size_t next = static_cast<size_t>(frame) + 1;
  return next < frames.size() && frames[next].Time < clockMs;
}

bool ReachedLastFrame(const FrameTable& frames, uint32_t clockMs) {
  return !frames.empty() && clockMs >= frames.back().Time;
}

std::optional<PictureSchedule::Step> PictureSchedule::next(uint32_t clockMs) {
  const int found = NextDueFrame(frames_, shown_, clockMs);
  if (found < 0) return std::nullopt;
  shown_ = found;
  return Step{found, mode_ == Mode::VideoOnly || !IsLateFrame(frames_, found, clockMs)};
}

bool PictureSchedule::finished(uint32_t clockMs) const {
  if (mode_ == Mode::Sound) return ReachedLastFrame(frames_, clockMs);
  return !frames_.empty() && shown_ == static_cast<int>(frames_.size()) - 1;
}

}  // namespace messagecore
