/*
 * Plays caller-owned buffers through a sound-card output stream. write converts each buffer's
 * bytes to 16-bit samples at once, records the buffer in queue_ under a rising id and hands the
 * samples to the stream. The backend reports finished ids through played, which returns each
 * queued buffer up to that id: it marks the header done and posts MM_WOM_DONE. reset returns all
 * of them at once. mutex_ guards the queue and the flags. While closed_ is false, stream_ is set,
 * so the control methods use it without a null check.
 */
#include "waveio/WaveOut.h"

#include <algorithm>
#include <cstdlib>

#include "platform/LittleEndian.h"
#include "waveio/SoundSystem.h"

namespace waveio::levels {
void addOutput(const WaveOut* device);
void removeOutput(const WaveOut* device);
}  // namespace waveio::levels

namespace waveio {
namespace {

// Turns the bytes of a buffer into 16-bit samples for the backend; returns the peak magnitude.
uint32_t toSamples(const WaveFormat& format, gsm610::Gsm610Decoder& gsm, const uint8_t* data,
                   uint32_t length, std::vector<int16_t>& samples) {
  samples.clear();
  if (format.isGsm610()) {
    gsm.decode(data, length, samples);  // a rejected block plays as silence
  } else if (format.wBitsPerSample == 8) {
    // Only whole frames are converted. For 16-bit stereo, 10 bytes give 10 / 4 = 2 frames, or 4
    // samples, and the last 2 bytes are ignored.
    const uint32_t count = length / format.nBlockAlign * format.nChannels;
    samples.resize(count);
    // Converts unsigned 8-bit to signed 16-bit: 0 becomes -32768, 128 becomes 0 and 255 becomes
    // 32512.
    for (uint32_t i = 0; i < count; ++i)
      samples[i] = static_cast<int16_t>((int32_t{data[i]} - 128) * 256);
  } else {
    const uint32_t count = length / format.nBlockAlign * format.nChannels;
    samples.resize(count);
    for (uint32_t i = 0; i < count; ++i)
      samples[i] = static_cast<int16_t>(platform::GetLe16(data + 2 * i));
  }
  uint32_t peak = 0;
  for (int16_t s : samples)
    peak = std::max<uint32_t>(peak, static_cast<uint32_t>(std::abs(int32_t{s})));
  // The clamp keeps -32768, whose magnitude is 32768, within the 0..32767 range reported by
  // peakLevel.
  return std::min<uint32_t>(peak, 32767);
}

// WAVE_MAPPER plays on the first output device.
uint32_t deviceIndex(uint32_t deviceId) { return deviceId == WAVE_MAPPER ? 0 : deviceId; }

}  // namespace

WaveOut::WaveOut(const WaveFormat& format, platform::WindowHandle notify)
    : format_(format), notify_(notify) {}

WaveOut::~WaveOut() {
  levels::removeOutput(this);
  std::unique_ptr<OutputStream> stream;
  {
    std::lock_guard lock(mutex_);
    // With closed_ set and the queue cleared, control calls return InvalidHandle and a late
    // played() finds nothing to report.
    closed_ = true;
    queue_.clear();
    stream = std::move(stream_);
  }
  stream.reset();  // joins the backend's thread, which may be waiting for mutex_
}

uint32_t WaveOut::deviceCount() { return deviceCount(soundCard()); }
uint32_t WaveOut::deviceCount(SoundCard& card) { return card.outputDeviceCount(); }

WaveResult WaveOut::open(std::unique_ptr<WaveOut>& device, uint32_t deviceId,
                         const WaveFormat& format, platform::WindowHandle notify) {
  return open(device, deviceId, format, notify, soundCard());
}

WaveResult WaveOut::open(std::unique_ptr<WaveOut>& device, uint32_t deviceId,
                         const WaveFormat& format, platform::WindowHandle notify, SoundCard& card) {
  device.reset();
  const uint32_t index = deviceIndex(deviceId);
  if (index >= card.outputDeviceCount()) return WaveResult::BadDeviceId;
  if (!format.supported()) return WaveResult::BadFormat;
  std::unique_ptr<WaveOut> out(new WaveOut(format, notify));
  // A GSM device needs a usable decoder; without one, open fails with Error.
  if (format.isGsm610() && !out->gsm_.valid()) return WaveResult::Error;
  const PcmParameters pcmParameters{format.nSamplesPerSec, format.nChannels};
  WaveOut* self = out.get();
  std::unique_ptr<OutputStream> stream;
  const WaveResult result = card.openOutput(
      index, pcmParameters, [self](uint64_t id) { self->played(id); }, stream);
  if (result != WaveResult::Ok) return result;
  out->stream_ = std::move(stream);
  levels::addOutput(out.get());
  device = std::move(out);
  return WaveResult::Ok;
}

WaveResult WaveOut::prepareHeader(WaveHeader* header) {
  std::lock_guard lock(mutex_);
  if (closed_) return WaveResult::InvalidHandle;
  // An empty header with no data is accepted; only a null pointer with a nonzero length is
  // refused.
  if (header == nullptr || (header->lpData == nullptr && header->dwBufferLength != 0))
    return WaveResult::InvalidParam;
  header->dwFlags |= WaveHeader::kPrepared;
  return WaveResult::Ok;
}

WaveResult WaveOut::unprepareHeader(WaveHeader* header) {
  std::lock_guard lock(mutex_);
  if (closed_) return WaveResult::InvalidHandle;
  if (header == nullptr) return WaveResult::InvalidParam;
  // A queued header keeps its prepared flag until it comes back.
  if (header->dwFlags & WaveHeader::kInQueue) return WaveResult::StillPlaying;
  header->dwFlags &= ~WaveHeader::kPrepared;
  return WaveResult::Ok;
}

WaveResult WaveOut::write(WaveHeader* header) {
  std::lock_guard lock(mutex_);
  if (closed_) return WaveResult::InvalidHandle;
  if (header == nullptr || (header->lpData == nullptr && header->dwBufferLength != 0))
    return WaveResult::InvalidParam;
  if (!(header->dwFlags & WaveHeader::kPrepared)) return WaveResult::Unprepared;
  // Rewriting a queued header is refused, so each header appears at most once in queue_.
  if (header->dwFlags & WaveHeader::kInQueue) return WaveResult::InvalidParam;
  std::vector<int16_t> samples;
  // Samples are produced here, under the lock and in write order, so GSM blocks reach the one
  // shared decoder in the order they will play.
  const uint32_t peak = toSamples(format_, gsm_, header->lpData, header->dwBufferLength, samples);
  // A kDone left over from an earlier round is cleared, so the header reads as unfinished until it
  // is returned.
  header->dwFlags = (header->dwFlags & ~WaveHeader::kDone) | WaveHeader::kInQueue;
  const uint64_t id = nextId_++;
  // Ids rise from 1 in write order, which lets played pop finished entries from the front.
  queue_.push_back(Pending{header, id, peak});
  stream_->queue(id, std::move(samples));
  return WaveResult::Ok;
}

WaveResult WaveOut::pause() {
  std::lock_guard lock(mutex_);
  if (closed_) return WaveResult::InvalidHandle;
  paused_ = true;
  stream_->pause();
  return WaveResult::Ok;
}

WaveResult WaveOut::restart() {
  std::lock_guard lock(mutex_);
  if (closed_) return WaveResult::InvalidHandle;
  paused_ = false;
  stream_->resume();
  return WaveResult::Ok;
}

WaveResult WaveOut::reset() {
  std::lock_guard lock(mutex_);
  if (closed_) return WaveResult::InvalidHandle;
  stream_->flush();
  paused_ = false;
  // Everything still queued here comes back, in order; a late report from the backend for one
  // of these finds nothing left to return.
  while (!queue_.empty()) {
    returnBuffer(queue_.front());
    queue_.pop_front();
  }
  // The decoder starts fresh, so the next write does not continue from the flushed sound.
  gsm_.reset();
  return WaveResult::Ok;
}

WaveResult WaveOut::close() {
  std::unique_ptr<OutputStream> stream;
  {
    std::lock_guard lock(mutex_);
    if (closed_) return WaveResult::InvalidHandle;
    // Buffers must come back first, by playing out or through reset(); close never reports them
    // itself.
    if (!queue_.empty()) return WaveResult::StillPlaying;
    closed_ = true;
    stream = std::move(stream_);
  }
  stream.reset();
  return WaveResult::Ok;
}

uint32_t WaveOut::peakLevel() const {
  std::lock_guard lock(mutex_);
  // The front of the queue is the oldest buffer not yet returned and is taken as the one now
  // playing.
  if (closed_ || paused_ || queue_.empty()) return 0;
  return queue_.front().peak;
}

size_t WaveOut::queuedCount() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

bool WaveOut::paused() const {
  std::lock_guard lock(mutex_);
  return paused_;
}

void WaveOut::played(uint64_t id) {
  std::lock_guard lock(mutex_);
  // A report for id n also returns every earlier buffer. Ids already returned by reset() match
  // nothing, because they are gone from the queue.
  while (!queue_.empty() && queue_.front().id <= id) {
    returnBuffer(queue_.front());
    queue_.pop_front();
  }
}

void WaveOut::returnBuffer(const Pending& pending) {
  WaveHeader* header = pending.header;
  header->dwFlags = (header->dwFlags & ~WaveHeader::kInQueue) | WaveHeader::kDone;
  // wParam carries the device and lParam the header, so one window can tell apart buffers from
  // several devices.
  platform::PostMessage(notify_, MM_WOM_DONE, reinterpret_cast<uintptr_t>(this),
                        reinterpret_cast<intptr_t>(header));
}

uint32_t waveOutGetNumDevs() { return WaveOut::deviceCount(); }

WaveResult waveOutOpen(HWAVEOUT* handle, uint32_t deviceId, const WaveFormat* format,
                       platform::WindowHandle window) {
  if (handle == nullptr || format == nullptr) return WaveResult::InvalidParam;
  *handle = nullptr;
  std::unique_ptr<WaveOut> device;
  const WaveResult result = WaveOut::open(device, deviceId, *format, window);
  if (result == WaveResult::Ok) *handle = device.release();
  return result;
}

WaveResult waveOutPrepareHeader(HWAVEOUT handle, WaveHeader* header) {
  return handle == nullptr ? WaveResult::InvalidHandle : handle->prepareHeader(header);
}
WaveResult waveOutUnprepareHeader(HWAVEOUT handle, WaveHeader* header) {
  return handle == nullptr ? WaveResult::InvalidHandle : handle->unprepareHeader(header);
}
WaveResult waveOutWrite(HWAVEOUT handle, WaveHeader* header) {
  return handle == nullptr ? WaveResult::InvalidHandle : handle->write(header);
}
WaveResult waveOutPause(HWAVEOUT handle) {
  return handle == nullptr ? WaveResult::InvalidHandle : handle->pause();
}
WaveResult waveOutRestart(HWAVEOUT handle) {
  return handle == nullptr ? WaveResult::InvalidHandle : handle->restart();
}
WaveResult waveOutReset(HWAVEOUT handle) {
  return handle == nullptr ? WaveResult::InvalidHandle : handle->reset();
}

WaveResult waveOutClose(HWAVEOUT handle) {
  if (handle == nullptr) return WaveResult::InvalidHandle;
  const WaveResult result = handle->close();
  // On StillPlaying or InvalidHandle the handle stays alive, and the caller still owns it.
  if (result == WaveResult::Ok) delete handle;
  return result;
}

}  // namespace waveio
