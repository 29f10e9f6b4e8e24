// The sound of a message as a player plays it: the wave format its version and format block
// give, the size S and duration D of each sound buffer, how many buffers the sound fills, and
// the clock the pictures follow (D milliseconds for each buffer the sound device has returned).
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "messagecore/Format.h"

namespace messagecore {

// The wave format of a message's sound and its buffer timing.
struct SoundPlan {
  // Version 0: GSM 6.10 at 8000 Hz; versions before the format block: GSM 6.10 at 11025 Hz;
  // later ones: the format block's record (all zero when it does not hold one).
  AudioFormat format;
  bool formatRead = true;  // false: the format block holds no wave-format record
  // None: the sound cannot be played (a format block that does not parse, a rate, channel
  // count, block align or byte rate of 0, or buffers of no size or no duration); the pictures
  // then run on the wall clock.
  std::optional<SoundBufferTiming> timing;
};

// The format block as a player reads it: the record through its sample size (16 bytes or
// more); the extra bytes the record announces must be there; the samples per block count only
// when at least 2 extra bytes are announced.
std::optional<AudioFormat> ReadPlayerFormatBlock(std::span<const uint8_t> block);

// The plan for the sound of a message of `version` whose format block holds `formatBlock`
// (ignored below version 0x20000).
SoundPlan PlanSound(uint32_t version, std::span<const uint8_t> formatBlock);

// How many buffers of `bufferBytes` the sound fills: A / S; a shorter tail is not played.
int SoundBufferCount(uint32_t audioBytes, uint32_t bufferBytes);

// The sound clock after `buffersDone` buffers have come back: trunc(n x D) ms, held within
// 0 .. 0xFFFFFFFF.
uint32_t SoundClockMs(int64_t buffersDone, double msPerBuffer);

// The fewest returned buffers whose clock reaches `timeMs`: when a picture of that time is due
// in sound mode. 0 for time 0; -1 when D is not a positive number.
int64_t BuffersToReach(uint32_t timeMs, double msPerBuffer);

// The buffer a playback restarts its sound at after seeking to `frame`: the buffer count
// recorded when the frame was first shown (`recordedBlock`, -1 when never), else
// trunc(bufferCount / frameCount x frame); never past the last buffer, so a playback always has
// a buffer left to report its end.
int SoundBufferAtFrame(int recordedBlock, int bufferCount, int frameCount, int frame);

}  // namespace messagecore
