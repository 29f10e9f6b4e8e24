#include "player/SoundTiming.h"

namespace player {

std::atomic<uint32_t> _dwAUDIO_SAMPLE_SIZE{130};
std::atomic<double> _dSecPerHdr{29.03081732916};

namespace {

// The wave-format record as the message format describes it.
messagefile::AudioFormat AudioFormatOf(const waveio::WaveFormat& format) {
  return messagefile::AudioFormat{
      format.wFormatTag,  format.nChannels,      format.nSamplesPerSec, format.nAvgBytesPerSec,
      format.nBlockAlign, format.wBitsPerSample, format.cbSize,         format.wSamplesPerBlock};
}

}  // namespace

SoundPlan PlanSound(uint32_t version, std::span<const uint8_t> formatBlock) {
  SoundPlan plan;
  bool parsed = true;
  if (version == 0) {
    plan.format = waveio::WaveFormat::gsm610(8000);
  } else if (version < messagefile::kVersionFormatBlock) {
    plan.format = waveio::WaveFormat::gsm610(11025);
  } else {
    parsed = waveio::WaveFormat::parse(formatBlock.data(), formatBlock.size(), plan.format);
  }
  const messagefile::AudioFormat described = AudioFormatOf(plan.format);
  if (parsed && !messagefile::UnplayableSound(described, version))
    plan.timing = messagefile::SoundBufferTimingOf(described, version);
  return plan;
}

}  // namespace player
