// The sound of a message as the message player plays it: the wave format its version and format
// block give, and the size and duration of each sound buffer, as the plain core works them out
// (messagecore/SoundTiming.h), with the format as the wave device takes it. The buffer size and
// duration last set up are shared by every player (the drawing thread turns returned buffers
// into a clock time with them).
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>

#include "messagecore/SoundTiming.h"
#include "outside/WaveLibrary.h"

namespace player {

// S: bytes per sound buffer, shared by every player; 130 is two GSM 6.10 blocks (640 samples).
// Only PCM sound changes it; each other format sets it back to 130.
extern std::atomic<uint32_t> _dwAUDIO_SAMPLE_SIZE;
// D: milliseconds of sound per buffer; recomputed whenever sound buffers are set up.
extern std::atomic<double> _dSecPerHdr;

// The wave format of a message's sound and its buffer timing.
struct SoundPlan {
  waveio::WaveFormat format;
  // None: the sound cannot be played (a format block that does not parse, a rate, channel count,
  // block align or byte rate of 0, or buffers of no size or no duration); the pictures then run
  // on the tick counter.
  std::optional<messagecore::SoundBufferTiming> timing;
};

// Version 0 plays GSM 6.10 at 8000 Hz, versions before the format block GSM 6.10 at 11025 Hz,
// later ones the format `formatBlock` describes.
SoundPlan PlanSound(uint32_t version, std::span<const uint8_t> formatBlock);

}  // namespace player
