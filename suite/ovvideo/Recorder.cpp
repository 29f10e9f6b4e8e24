#include "ovvideo/Recorder.h"

namespace ovvideo {

bool Recorder::startSound(const waveio::WaveFormat& format, waveio::WaveIn::BlockHandler handler,
                          uint32_t blockBytes) {
  const waveio::WaveResult opened =
      waveio::WaveIn::open(waveIn_, waveio::WAVE_MAPPER, format, std::move(handler), blockBytes);
  if (opened == waveio::WaveResult::Ok && waveIn_->start() == waveio::WaveResult::Ok) return true;
  waveIn_.reset();
  return false;
}

bool Recorder::endRunning() {
  if (!running_) return false;
  running_ = false;
  if (waveIn_) {
    waveIn_->stop();
    waveIn_->close();
    waveIn_.reset();
  }
  return true;
}

}  // namespace ovvideo
