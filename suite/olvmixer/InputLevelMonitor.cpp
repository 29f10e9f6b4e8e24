/*
 * Opens a 16-bit mono 8000 Hz wave-in stream on the mapper device, with a callback that discards
 * the data. It keeps the stream only when both opening and starting succeed, so peakLevel() reads
 * that stream's peak, or 0.
 */
#include "olvmixer/InputLevelMonitor.h"

#include "waveio/WaveIn.h"

namespace olvmixer {

InputLevelMonitor::InputLevelMonitor() {
  std::unique_ptr<waveio::WaveIn> in;
  const waveio::WaveFormat format = waveio::WaveFormat::pcm(8000, 16, 1);
  if (waveio::WaveIn::open(in, waveio::WAVE_MAPPER, format, [](const uint8_t*, uint32_t) {}) !=
      waveio::WaveResult::Ok)
    return;
  if (in->start() != waveio::WaveResult::Ok) return;
  in_ = std::move(in);
}

InputLevelMonitor::~InputLevelMonitor() {
  if (in_) in_->close();
}

uint32_t InputLevelMonitor::peakLevel() const { return in_ ? in_->peakLevel() : 0; }

}  // namespace olvmixer
