// Which picture a player shows at which moment. A playback runs on one clock, in milliseconds
// from the start of the message:
// - sound mode (the message has playable sound and the device opened): the sound is the clock,
//   SoundClockMs(buffers returned, D). At each new clock time the player shows, in order, every
//   picture that is due (NextDueFrame); a picture already overtaken by the clock (IsLateFrame)
//   is decoded, as its successors need it, but not drawn. The pictures end when the clock
//   reaches the last picture's time (ReachedLastFrame); the playback ends when every buffer of
//   the sound has come back.
// - video-only mode (no sound, or it cannot be played): the wall clock from the start is the
//   clock; at each look one due picture is shown and every picture is drawn; the playback ends
//   when the last picture has been shown.
// PictureSchedule keeps the place of one playback for a player that needs nothing else.
#pragma once

#include <cstdint>
#include <optional>

#include "messagecore/FrameTable.h"

namespace messagecore {

// The first picture after `shown` whose time has come at clock time `clockMs` (unsigned
// comparison); -1 when none. `shown` is -1 before the first picture.
int NextDueFrame(const FrameTable& frames, int shown, uint32_t clockMs);

// A picture is late when it is not the last one and the next picture's time is already before
// the clock.
bool IsLateFrame(const FrameTable& frames, int frame, uint32_t clockMs);

// True when the clock has reached the last picture's time (false without pictures).
bool ReachedLastFrame(const FrameTable& frames, uint32_t clockMs);

// The place of one playback in its pictures.
class PictureSchedule {
 public:
  enum class Mode { Sound, VideoOnly };
  struct Step {
    int frame = -1;
    bool draw = true;  // false: decode it for its successors only
  };

  PictureSchedule(const FrameTable& frames, Mode mode) : frames_(frames), mode_(mode) {}

  // The next picture to decode at clock time `clockMs`, and whether to draw it; nothing when no
  // picture is due. Call again until nothing comes (sound mode), or once per look (video-only).
  std::optional<Step> next(uint32_t clockMs);
  // The picture shown last; -1 before the first.
  int shown() const { return shown_; }
  // Starts again after picture `frame` (-1: from the start).
  void restartAfter(int frame) { shown_ = frame; }
  // True when the pictures are over: the clock reached the last picture's time (sound mode) or
  // the last picture has been shown (video-only).
  bool finished(uint32_t clockMs) const;

 private:
  const FrameTable& frames_;
  Mode mode_;
  int shown_ = -1;
};

}  // namespace messagecore
