/*
 * Turns a message's version and format block into a SoundPlan, then provides the buffer arithmetic
 * the player runs on: how many buffers the sound fills, the clock after n returned buffers, its
 * inverse for scheduling pictures, and the buffer to restart at after a seek.
 */
#include "messagecore/SoundTiming.h"

#include <algorithm>
#include <cmath>

#include "messagecore/WaveFormatFields.h"
#include "platform/WaveFormatRecord.h"

namespace messagecore {

std::optional<AudioFormat> ReadPlayerFormatBlock(std::span<const uint8_t> block) {
  const size_t size = block.size();
  const std::optional<platform::WaveFormatRecord> r =
      platform::ReadWaveFormatRecord(block.data(), size);
  if (!r || !r->hasSampleSize()) return std::nullopt;
  // The extra bytes the record announces must be there.
  if (r->extraSize > size - std::min<size_t>(size, platform::WaveFormatRecord::kWithExtraSize))
    return std::nullopt;
  AudioFormat format = AudioFormatFromRecord(*r);
  if (format.cbSize < 2) format.samplesPerBlock = 0;
  return format;
}

SoundPlan PlanSound(uint32_t version, std::span<const uint8_t> formatBlock) {
  SoundPlan plan;
  const VersionTraits traits = TraitsOfVersion(version);
  // A version with an assumed format never reads the block, even a malformed one.
  if (traits.assumedFormat) {
    plan.format = *traits.assumedFormat;
  } else if (const std::optional<AudioFormat> read = ReadPlayerFormatBlock(formatBlock)) {
    plan.format = *read;
  } else {
    plan.formatRead = false;
    return plan;
  }
  // timing stays empty for an unplayable format, so the caller falls back to the wall clock.
  if (!UnplayableSound(plan.format, version))
    plan.timing = SoundBufferTimingOf(plan.format, version);
  return plan;
}

int SoundBufferCount(uint32_t audioBytes, uint32_t bufferBytes) {
  return bufferBytes == 0 ? 0 : static_cast<int>(audioBytes / bufferBytes);
}

uint32_t SoundClockMs(int64_t buffersDone, double msPerBuffer) {
  const double exact = static_cast<double>(buffersDone) * msPerBuffer;
  // Written as !(exact > 0) so a NaN product also gives 0.
  if (!(exact > 0)) return 0;
  if (exact >= 4294967295.0) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(exact);
}

int64_t BuffersToReach(uint32_t timeMs, double msPerBuffer) {
  if (!(msPerBuffer > 0) || !std::isfinite(msPerBuffer)) return -1;
  // The clock never falls as buffers come back: search for the first count that reaches the
  // time, from a count known to reach it (the clock is held at 0xFFFFFFFF at the top).
  int64_t high = static_cast<int64_t>(std::ceil(timeMs / msPerBuffer)) + 1;
  while (SoundClockMs(high, msPerBuffer) < timeMs) high *= 2;
  int64_t low = 0;
  while (low < high) {
    const int64_t middle = low + (high - low) / 2;
    if (SoundClockMs(middle, msPerBuffer) >= timeMs)
      high = middle;
    else
      low = middle + 1;
  }
  return low;
}

int SoundBufferAtFrame(int recordedBlock, int bufferCount, int frameCount, int frame) {
  int buffer = recordedBlock;
  if (buffer == -1) {
    buffer =
        frameCount > 0
            ? static_cast<int>(std::trunc(static_cast<double>(bufferCount) / frameCount * frame))
            : 0;
  }
  // With no buffers the upper bound is 0. Example: 10 buffers, 4 frames, frame 4 gives 10, clamped
  // to 9.
  return std::clamp(buffer, 0, std::max(bufferCount - 1, 0));
}

}  // namespace messagecore
