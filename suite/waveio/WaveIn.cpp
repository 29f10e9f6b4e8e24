/*
 * Records through a sound-card input stream and repackages the 16-bit samples it delivers into
 * fixed-size blocks in the opened format. open checks the device, format and block size, then
 * opens the stream with a callback into captured. start, stop and close run under controlMutex_
 * and toggle running_. captured runs on the backend's thread under captureMutex_, converts the
 * samples and hands out whole blocks. Each start bumps a counter that captured compares against,
 * so bytes left over from an earlier run are dropped.
 */
#include "waveio/WaveIn.h"

#include <algorithm>
#include <cstdlib>

#include "platform/LittleEndian.h"
#include "waveio/SoundSystem.h"

namespace waveio::levels {
void addInput(const WaveIn* device);
void removeInput(const WaveIn* device);
}  // namespace waveio::levels

namespace waveio {
namespace {

constexpr uint32_t kGsmBlockBytes = 65;
constexpr uint32_t kGsmBlockSamples = 320;

// WAVE_MAPPER selects the first input device.
uint32_t deviceIndex(uint32_t deviceId) { return deviceId == WAVE_MAPPER ? 0 : deviceId; }

}  // namespace

uint32_t WaveIn::defaultBlockBytes(const WaveFormat& format) {
  const uint32_t tenth = format.nSamplesPerSec / 10;
  // Covers about 100 ms in whole units. At 11025 Hz, GSM gets 1102 / 320 = 3 blocks, or 195 bytes;
  // 16-bit stereo at 44100 Hz gets 4410 x 4 = 17640 bytes. Very low rates still get one unit.
  if (format.isGsm610()) return std::max<uint32_t>(1, tenth / kGsmBlockSamples) * kGsmBlockBytes;
  return std::max<uint32_t>(1, tenth) * format.nBlockAlign;
}

WaveIn::WaveIn(const WaveFormat& format, BlockHandler handler, uint32_t blockBytes)
    : format_(format), handler_(std::move(handler)), blockBytes_(blockBytes) {}

WaveIn::~WaveIn() {
  levels::removeInput(this);
  close();
}

uint32_t WaveIn::deviceCount() { return deviceCount(soundCard()); }
uint32_t WaveIn::deviceCount(SoundCard& card) { return card.inputDeviceCount(); }

WaveResult WaveIn::open(std::unique_ptr<WaveIn>& device, uint32_t deviceId,
                        const WaveFormat& format, BlockHandler handler, uint32_t blockBytes) {
  return open(device, deviceId, format, std::move(handler), blockBytes, soundCard());
}

WaveResult WaveIn::open(std::unique_ptr<WaveIn>& device, uint32_t deviceId,
                        const WaveFormat& format, BlockHandler handler, uint32_t blockBytes,
                        SoundCard& card) {
  device.reset();
  const uint32_t index = deviceIndex(deviceId);
  if (index >= card.inputDeviceCount()) return WaveResult::BadDeviceId;
  if (!format.supported()) return WaveResult::BadFormat;
  if (blockBytes == 0) blockBytes = defaultBlockBytes(format);
  // For GSM nBlockAlign is 65, so this one check requires whole GSM blocks as well as whole PCM
  // frames.
  if (blockBytes % format.nBlockAlign != 0) return WaveResult::InvalidParam;
  std::unique_ptr<WaveIn> in(new WaveIn(format, std::move(handler), blockBytes));
  // A GSM device needs a usable encoder before any stream is opened.
  if (format.isGsm610() && !in->gsm_.valid()) return WaveResult::Error;
  WaveIn* self = in.get();
  std::unique_ptr<InputStream> stream;
  const WaveResult result = card.openInput(
      index, PcmParameters{format.nSamplesPerSec, format.nChannels},
      [self](const int16_t* samples, uint32_t frames) { self->captured(samples, frames); }, stream);
  if (result != WaveResult::Ok) return result;
  in->stream_ = std::move(stream);
  levels::addInput(in.get());
  device = std::move(in);
  return WaveResult::Ok;
}

WaveResult WaveIn::start() {
  std::lock_guard control(controlMutex_);
  if (closed_ || !stream_) return WaveResult::InvalidHandle;
  if (running_) return WaveResult::Ok;
  ++starts_;  // the capture side drops what it gathered before this start
  running_ = true;
  if (!stream_->start()) {
    running_ = false;
    return WaveResult::Error;
  }
  return WaveResult::Ok;
}

WaveResult WaveIn::stop() {
  std::lock_guard control(controlMutex_);
  if (closed_ || !stream_) return WaveResult::InvalidHandle;
  // running_ goes false before the stream stops, so a callback already in flight delivers no
  // further blocks. The partial block stays in block_ until the next start discards it.
  running_ = false;
  stream_->stop();
  peak_ = 0;
  return WaveResult::Ok;
}

WaveResult WaveIn::close() {
  std::unique_ptr<InputStream> stream;
  {
    std::lock_guard control(controlMutex_);
    if (closed_) return WaveResult::InvalidHandle;
    closed_ = true;
    running_ = false;
    stream = std::move(stream_);
  }
  stream
      .reset();  // joins the backend's thread (a handler calling stop() meanwhile finds it closed)
  peak_ = 0;
  return WaveResult::Ok;
}

uint32_t WaveIn::peakLevel() const { return peak_; }
uint64_t WaveIn::bytesDelivered() const { return delivered_; }

void WaveIn::captured(const int16_t* samples, uint32_t frames) {
  // Callbacks that arrive while stopped are ignored without taking the capture lock.
  if (!running_) return;
  std::lock_guard lock(captureMutex_);
  // This is the first callback after a start: bytes and encoder output gathered before it are
  // thrown away.
  if (seenStarts_ != starts_) {
    seenStarts_ = starts_;
    block_.clear();
    std::vector<uint8_t> discarded;
    gsm_.flush(discarded);
  }
  const size_t count = size_t{frames} * format_.nChannels;
  uint32_t peak = 0;
  for (size_t i = 0; i < count; ++i)
    peak = std::max<uint32_t>(peak, static_cast<uint32_t>(std::abs(int32_t{samples[i]})));
  // The clamp is needed because the magnitude of -32768 is 32768.
  peak_ = std::min<uint32_t>(peak, 32767);

  if (format_.isGsm610()) {
    gsm_.encode(samples, count, block_);
  } else if (format_.wBitsPerSample == 8) {
    for (size_t i = 0; i < count; ++i)
      block_.push_back(static_cast<uint8_t>((samples[i] >> 8) + 128));
  } else {
    for (size_t i = 0; i < count; ++i)
      platform::AppendLe16(block_, static_cast<uint16_t>(samples[i]));
  }

  size_t used = 0;
  // running_ is rechecked on each pass, so a handler that calls stop() ends delivery after its
  // current block. Whatever is left, including a partial block, is moved to the front of block_
  // for the next callback.
  while (running_ && block_.size() - used >= blockBytes_) {
    if (handler_) handler_(block_.data() + used, blockBytes_);
    delivered_ += blockBytes_;
    used += blockBytes_;
  }
  block_.erase(block_.begin(), block_.begin() + static_cast<std::ptrdiff_t>(used));
}

uint32_t waveInGetNumDevs() { return WaveIn::deviceCount(); }

WaveResult waveInOpen(HWAVEIN* handle, uint32_t deviceId, const WaveFormat* format) {
  if (handle == nullptr || format == nullptr) return WaveResult::InvalidParam;
  *handle = nullptr;
  std::unique_ptr<WaveIn> device;
  const WaveResult result = WaveIn::open(device, deviceId, *format);
  if (result == WaveResult::Ok) *handle = device.release();
  return result;
}

WaveResult waveInClose(HWAVEIN handle) {
  if (handle == nullptr) return WaveResult::InvalidHandle;
  // Unlike the output side, the handle is deleted whatever close returns.
  const WaveResult result = handle->close();
  delete handle;
  return result;
}

}  // namespace waveio
