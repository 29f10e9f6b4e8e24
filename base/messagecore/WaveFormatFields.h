// The fields of a message's sound format taken from a wave-format record; shared by the
// format block decoder and the player's reading of it, which each keep their own checks.
#pragma once

#include "messagecore/Format.h"
#include "platform/WaveFormatRecord.h"

namespace messagecore {

inline AudioFormat AudioFormatFromRecord(const platform::WaveFormatRecord& r) {
  AudioFormat format;
  format.formatTag = r.formatTag;
  format.channels = r.channels;
  format.samplesPerSec = r.samplesPerSec;
  format.avgBytesPerSec = r.avgBytesPerSec;
  format.blockAlign = r.blockAlign;
  format.bitsPerSample = r.bitsPerSample;
  format.cbSize = r.extraSize;
  format.samplesPerBlock = r.samplesPerBlock;
  return format;
}

}  // namespace messagecore
