/*
 * Turns the core's sound plan into the player's. The audio format is copied field by field into
 * the wave device's format, and the buffer timing is passed on unchanged.
 */
#include "player/SoundTiming.h"

namespace player {

std::atomic<uint32_t> _dwAUDIO_SAMPLE_SIZE{130};
std::atomic<double> _dSecPerHdr{29.03081732916};

SoundPlan PlanSound(uint32_t version, std::span<const uint8_t> formatBlock) {
  const messagecore::SoundPlan core = messagecore::PlanSound(version, formatBlock);
  SoundPlan plan;
  // When the format block was not read, the format stays as constructed.
  if (core.formatRead) {
    const messagecore::AudioFormat& f = core.format;
    plan.format.wFormatTag = f.formatTag;
    plan.format.nChannels = f.channels;
    plan.format.nSamplesPerSec = f.samplesPerSec;
    plan.format.nAvgBytesPerSec = f.avgBytesPerSec;
    plan.format.nBlockAlign = f.blockAlign;
    plan.format.wBitsPerSample = f.bitsPerSample;
    plan.format.cbSize = f.cbSize;
    plan.format.wSamplesPerBlock = f.samplesPerBlock;
  }
  plan.timing = core.timing;
  return plan;
}

}  // namespace player
