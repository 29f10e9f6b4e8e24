/*
 * Plays one GSM sound held in memory through a wave-out device, driven by window messages.
 * Requests map to the private methods. Play opens the device and hands it up to kQueuedBlocks
 * buffers; each MM_WOM_DONE counts a block, reports the count and refills the same buffer with the
 * next block until all blocks are played. Reports go through a queue to the reporter thread, which
 * posts them in order. The destructor closes the device, then lets that thread drain the queue and
 * joins it.
 */
#include "wp/WavePlayer.h"

#include <QString>

#include <algorithm>

#include "waveio/SoundCard.h"
#include "waveio/WaveFormat.h"
#include "wp/WavePlayerProtocol.h"

namespace wp {

WavePlayer::WavePlayer() {
  // Wraps a no-argument action into a handler that ignores the message.
  auto on = [this](uint32_t id, std::function<void()> action) {
    window_.map().on(id, [action = std::move(action)](platform::Message&) { action(); });
  };
  on(kReset, [this] { Reset(); });
  on(kPlay, [this] { Play(); });
  on(kPause, [this] { Pause(); });
  on(kContinue, [this] { Continue(); });
  on(kStop, [this] { Stop(true); });
  on(kClose, [this] { Close(); });
  window_.map().on(kReportWindow, [this](platform::Message& m) { SetReportWindow(m.wParam); });
  window_.map().on(waveio::MM_WOM_DONE, [this](platform::Message& m) { BlockDone(m); });
  window_.onCopyData([this](const platform::CopyData& data) { return TakeSound(data); });
  reporter_ = std::thread([this] { ReporterProc(); });
}

WavePlayer::~WavePlayer() {
  EndDevice();
  {
    std::lock_guard lock(reportsLock_);
    reporterEnds_ = true;  // what is queued still goes out first
  }
  reportsChanged_.notify_all();
  reporter_.join();
}

void WavePlayer::ReporterProc() {
  std::unique_lock lock(reportsLock_);
  for (;;) {
    reportsChanged_.wait(lock, [this] { return reporterEnds_ || !reportQueue_.empty(); });
    // Reached only when the queue is empty after reporterEnds_ is set, so every queued report is
    // posted before the thread returns.
    if (reportQueue_.empty()) return;
    const PendingReport report = reportQueue_.front();
    reportQueue_.pop_front();
    // The lock is released while posting, so a Report call on the window's thread is not held up
    // by a slow post.
    lock.unlock();
    platform::PostMessage(report.window, report.message, report.wParam, 0);
    lock.lock();
  }
}

platform::Status WavePlayer::registerWindow() {
  return platform::RegisterWindow(&window_, QString::fromLatin1(kWindowClass),
                                  QString::fromLatin1(kWindowTitle));
}

void WavePlayer::Reset() {
  Stop(false);
  sound_.clear();
  reports_ = platform::RemoteWindow();
}

void WavePlayer::SetReportWindow(uint64_t handleValue) {
  reports_ = platform::WindowFromHandleValue(static_cast<uintptr_t>(handleValue));
}

intptr_t WavePlayer::TakeSound(const platform::CopyData& data) {
  if (data.dwData != kSoundData) return 0;
  // Playback is stopped first because Queue copies each next block straight out of sound_.
  Stop(false);
  sound_ = data.bytes;
  return 1;
}

void WavePlayer::Play() {
  Stop(false);
  // Trailing bytes short of a whole block are not played: 200 bytes give 3 blocks, and the last 5
  // bytes are dropped.
  blockCount_ = static_cast<uint32_t>(sound_.size() / kBlockBytes);
  nextBlock_ = 0;
  blocksPlayed_ = 0;
  playing_ = true;
  const waveio::WaveFormat format = waveio::WaveFormat::gsm610(kSampleRate);
  // An empty sound or a device that will not open still produces an end report.
  if (blockCount_ == 0 || waveio::WaveOut::open(device_, waveio::WAVE_MAPPER, format, &window_) !=
                              waveio::WaveResult::Ok) {
    // Nothing that can be played: the sound is over at once.
    device_.reset();
    playing_ = false;
    Report(kReportEnd, 0);
    return;
  }
  // Each header's lpData points into blocks_, so neither vector may be resized while the device
  // holds a buffer. With fewer blocks than kQueuedBlocks, Queue leaves the extra headers unused.
  headers_.assign(kQueuedBlocks, waveio::WaveHeader());
  blocks_.assign(kQueuedBlocks, std::vector<uint8_t>(kBlockBytes));
  for (size_t i = 0; i < headers_.size(); ++i) {
    headers_[i].lpData = blocks_[i].data();
    Queue(headers_[i]);
  }
}

void WavePlayer::Queue(waveio::WaveHeader& header) {
  if (nextBlock_ >= blockCount_ || !device_) return;
  std::copy_n(sound_.data() + static_cast<size_t>(nextBlock_) * kBlockBytes, kBlockBytes,
              header.lpData);
  header.dwBufferLength = kBlockBytes;
  header.dwFlags = 0;
  device_->prepareHeader(&header);
  // On a failed write the header is unprepared and nextBlock_ is not advanced.
  if (device_->write(&header) != waveio::WaveResult::Ok) {
    device_->unprepareHeader(&header);
    header.dwFlags = 0;
    return;
  }
  ++nextBlock_;
}

void WavePlayer::BlockDone(platform::Message& message) {
  auto* header = reinterpret_cast<waveio::WaveHeader*>(message.lParam);
  const bool ours =
      std::any_of(headers_.begin(), headers_.end(), [&](const auto& h) { return &h == header; });
  // Buffers from another device, headers not in headers_, and returns after playing_ was cleared
  // are ignored.
  if (!playing_ || !device_ || message.wParam != reinterpret_cast<uintptr_t>(device_.get()) ||
      !ours)
    return;
  device_->unprepareHeader(header);
  header->dwFlags = 0;
  ++blocksPlayed_;
  Report(kReportBlocks, blocksPlayed_);
  // Example with 20 blocks: 16 are queued at Play, each of the first four returns queues one more,
  // and the twentieth return ends the sound.
  if (blocksPlayed_ >= blockCount_) {
    playing_ = false;
    EndDevice();
    Report(kReportEnd, 0);
    return;
  }
  Queue(*header);
}

void WavePlayer::Pause() {
  if (device_) device_->pause();
}

void WavePlayer::Continue() {
  if (device_) device_->restart();
}

void WavePlayer::Stop(bool report) {
  const bool wasPlaying = playing_;
  playing_ = false;
  EndDevice();
  // Stop(false), as called from Reset, TakeSound and Play, ends playback silently; the end is
  // reported only when a running sound is stopped with report set.
  if (wasPlaying && report) Report(kReportEnd, 0);
}

void WavePlayer::Close() {
  Stop(true);
  if (onClose) onClose();
}

void WavePlayer::EndDevice() {
  if (!device_) return;
  // The buffers come back (and are let go, as nothing plays now) before the device closes.
  device_->reset();
  // The buffer returns that reset posts are delivered here, before the device is closed.
  platform::ProcessPostedMessages();
  device_->close();
  device_.reset();
}

void WavePlayer::Report(uint32_t message, uintptr_t wParam) {
  // Without a report window nothing is queued; the notify comes after the lock is released.
  if (reports_.isNull()) return;
  {
    std::lock_guard lock(reportsLock_);
    reportQueue_.push_back(PendingReport{reports_, message, wParam});
  }
  reportsChanged_.notify_one();
}

}  // namespace wp
