#include "snapshot/SoundFilePlayer.h"

#include <QFile>

namespace snapshot {

SoundFilePlayer::SoundFilePlayer() {
  window_.map().on(waveio::MM_WOM_DONE, [this](platform::Message&) { played(); });
}

SoundFilePlayer::~SoundFilePlayer() { stop(); }

bool SoundFilePlayer::play(const QString& path) {
  stop();
  std::vector<int16_t> samples;
  uint32_t rate = 0;
  if (!waveio::WavFile::readMono(path, samples, rate) || samples.empty()) return false;
  const waveio::WaveFormat format = waveio::WaveFormat::pcm(rate, 16);
  std::unique_ptr<waveio::WaveOut> device;
  if (!format.supported() || waveio::WaveOut::open(device, waveio::WAVE_MAPPER, format, &window_) !=
                                 waveio::WaveResult::Ok)
    return false;
  samples_ = std::move(samples);
  header_ = waveio::WaveHeader{};
  header_.lpData = reinterpret_cast<uint8_t*>(samples_.data());
  header_.dwBufferLength = static_cast<uint32_t>(samples_.size() * sizeof(int16_t));
  if (device->prepareHeader(&header_) != waveio::WaveResult::Ok ||
      device->write(&header_) != waveio::WaveResult::Ok) {
    device->reset();
    device->unprepareHeader(&header_);
    device->close();
    return false;
  }
  device_ = std::move(device);
  return true;
}

void SoundFilePlayer::stop() {
  if (!device_) return;
  device_->reset();
  device_->unprepareHeader(&header_);
  device_->close();
  device_.reset();
  samples_.clear();
}

void SoundFilePlayer::played() {
  // The report of an earlier device that was reset meanwhile has nothing left to close.
  if (device_ && device_->queuedCount() == 0) stop();
}

}  // namespace snapshot
