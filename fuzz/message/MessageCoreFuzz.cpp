// Fuzzes the plain message core on arbitrary files, as a player without Qt reads them: the
// check, the frame table, the sound plan and the picture schedule on the sound clock. Every read
// stays inside the data, a refusal names its problem in one line, and what the check accepts
// the frame table and the schedule play through in order.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "messagecore/Check.h"
#include "messagecore/FrameTable.h"
#include "messagecore/PictureTiming.h"
#include "messagecore/SoundTiming.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> file(data, size);
  const auto checked = messagecore::CheckMessage(file);
  if (!checked) {
    const messagecore::CheckFailure& failure = checked.error();
    Require(failure.problem != messagecore::CheckProblem::None);
    Require(!failure.text.empty() && failure.text.find('\n') == std::string::npos);
    Require((failure.problem == messagecore::CheckProblem::Unreadable) ==
            (failure.readError != messagecore::ReadError::None));
  }

  // Read at the marker, or (without one) at an offset the data gives, as a player would.
  const auto h = messagecore::ScanForHeader(file);
  if (h) Require(*h >= 4 && *h <= size);
  const messagecore::MessageReader reader(file);
  const uint32_t at = h.value_or(size >= 2 ? uint32_t(data[0]) | uint32_t(data[1]) << 8 : 0);
  const auto header = reader.header(at);
  if (!header) return 0;
  const auto video = reader.videoData(header.value());
  const auto audio = reader.audioData(header.value());
  std::span<const uint8_t> block;
  if (const auto read = reader.formatBlock(header.value())) block = read.value().bytes;
  const messagecore::SoundPlan plan = messagecore::PlanSound(header.value().version, block);
  if (plan.timing) {
    Require(plan.timing->bytes > 0 && plan.timing->ms > 0 && std::isfinite(plan.timing->ms) &&
            plan.timing->ms <= messagecore::kLongestSoundBufferMs);
  }
  if (!video) return 0;
  messagecore::ReadError walk = messagecore::ReadError::None;
  const messagecore::FrameTable frames =
      messagecore::BuildFrameTable(video.value(), header.value().version, &walk);
  const uint8_t* begin = video.value().data();
  const uint8_t* end = begin + video.value().size();
  for (const auto& frame : frames) Require(frame.Data >= begin && frame.Data + frame.Length <= end);
  if (checked && !checked.value().empty) {
    Require(checked.value().frameCount == frames.size());
    Require(walk == messagecore::ReadError::None);
  }

  // The sound clock over every buffer the sound fills: pictures come in order, each once, and
  // none before its time.
  if (plan.timing && audio) {
    const int buffers =
        messagecore::SoundBufferCount(uint32_t(audio.value().size()), plan.timing->bytes);
    messagecore::PictureSchedule schedule(frames, messagecore::PictureSchedule::Mode::Sound);
    int last = -1;
    for (int b = 0; b <= buffers; ++b) {
      const uint32_t clock = messagecore::SoundClockMs(b, plan.timing->ms);
      while (const auto step = schedule.next(clock)) {
        Require(step->frame > last && frames[size_t(step->frame)].Time <= clock);
        last = step->frame;
      }
    }
    for (const auto& frame : frames) {
      const int64_t reach = messagecore::BuffersToReach(frame.Time, plan.timing->ms);
      Require(reach >= 0 && messagecore::SoundClockMs(reach, plan.timing->ms) >= frame.Time);
      if (reach > 0) Require(messagecore::SoundClockMs(reach - 1, plan.timing->ms) < frame.Time);
    }
  }
  return 0;
}
