/*
 * Plays a WAV file without blocking: play() stops any earlier sound and queues the file's samples
 * as one buffer on a new wave-out device. The device's done report arrives at window_ and closes
 * the device through played() and stop().
 */
#include "snapshot/SoundFilePlayer.h"

#include <QFile>

namespace snapshot {

SoundFilePlayer::SoundFilePlayer() {
  // Registered once, for every device this player opens.
  window_.map().on(outside::MM_WOM_DONE, [this](platform::Message&) { played(); });
}

SoundFilePlayer::~SoundFilePlayer() { stop(); }

bool SoundFilePlayer::play(const QString& path) {
  // Stopping first unprepares header_ before it and samples_ are overwritten.
  stop();
  std::vector<int16_t> samples;
  uint32_t rate = 0;
  if (!outside::WavFile::readMono(path, samples, rate) || samples.empty()) return false;
  const outside::WaveFormat format = outside::WaveFormat::pcm(rate, 16);
  std::unique_ptr<outside::WaveOut> device;
  if (!format.supported() || outside::WaveOut::open(device, outside::WAVE_MAPPER, format,
                                                    &window_) != outside::WaveResult::Ok)
    return false;
  samples_ = std::move(samples);
  header_ = outside::WaveHeader{};
  header_.lpData = reinterpret_cast<uint8_t*>(samples_.data());
  header_.dwBufferLength = static_cast<uint32_t>(samples_.size() * sizeof(int16_t));
  if (device->prepareHeader(&header_) != outside::WaveResult::Ok ||
      device->write(&header_) != outside::WaveResult::Ok) {
    // On failure the device never becomes device_, so it is closed here and playing() stays false.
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
