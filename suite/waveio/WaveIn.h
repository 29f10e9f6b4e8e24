// A wave-in device: records from an input device and hands the sound to the caller in blocks of
// a fixed size, on the device's own thread, in the format asked for at open: PCM (8-bit unsigned
// or 16-bit signed, 1 or 2 channels) or GSM 6.10 (65-byte blocks, encoded here). Opening and
// closing without a handler is the sound card test ("can this device record this format?").
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "gsm610/Gsm610Encoder.h"
#include "waveio/SoundCard.h"
#include "waveio/WaveFormat.h"
#include "waveio/WaveResult.h"

namespace waveio {

class WaveIn {
 public:
  // One block of `bytes` bytes in the device's format; runs on the device's thread. It must not
  // call close() or destroy the device (stop() is allowed).
  using BlockHandler = std::function<void(const uint8_t* data, uint32_t bytes)>;

  ~WaveIn();  // stops and closes

  static uint32_t deviceCount();
  static uint32_t deviceCount(SoundCard& card);

  // Opens device `deviceId` (or WAVE_MAPPER) for `format`. `blockBytes` is the size
  // of each delivered block: 0 chooses about 100 ms; for GSM it must be a multiple of 65, for PCM
  // of nBlockAlign (else InvalidParam). BadFormat for unsupported formats (GSM must be mono);
  // BadDeviceId when there is no such device.
  static WaveResult open(std::unique_ptr<WaveIn>& device, uint32_t deviceId,
                         const WaveFormat& format, BlockHandler handler = {},
                         uint32_t blockBytes = 0);
  static WaveResult open(std::unique_ptr<WaveIn>& device, uint32_t deviceId,
                         const WaveFormat& format, BlockHandler handler, uint32_t blockBytes,
                         SoundCard& card);

  // The size chosen for blockBytes 0: whole frames or blocks covering about 100 ms (at least one).
  static uint32_t defaultBlockBytes(const WaveFormat& format);

  WaveResult start();  // begins delivering blocks
  WaveResult stop();   // ends delivery; a partly filled block is dropped; start() may follow
  WaveResult close();  // stops; further calls return InvalidHandle

  // Largest sample magnitude (0..32767) of the last block captured; 0 while stopped.
  uint32_t peakLevel() const;
  // Bytes delivered to the handler since open.
  uint64_t bytesDelivered() const;
  uint32_t blockBytes() const { return blockBytes_; }
  const WaveFormat& format() const { return format_; }

 private:
  WaveIn(const WaveFormat& format, BlockHandler handler, uint32_t blockBytes);
  void captured(const int16_t* samples, uint32_t frames);

  const WaveFormat format_;
  const BlockHandler handler_;
  const uint32_t blockBytes_;
  std::unique_ptr<InputStream> stream_;

  std::mutex controlMutex_;  // start/stop/close against each other and the handler
  std::mutex captureMutex_;  // held while converting and delivering
  gsm610::Gsm610Encoder gsm_;
  std::vector<uint8_t> block_;       // bytes gathered for the next block
  uint32_t seenStarts_ = 0;          // starts_ when block_ was last emptied (captureMutex_)
  std::atomic<uint32_t> starts_{0};  // start() calls so far
  std::atomic<uint32_t> peak_{0};
  std::atomic<uint64_t> delivered_{0};
  std::atomic<bool> running_{false};
  bool closed_ = false;  // guarded by controlMutex_
};

// The traditional open test calls on a raw handle.
using HWAVEIN = WaveIn*;
uint32_t waveInGetNumDevs();
WaveResult waveInOpen(HWAVEIN* handle, uint32_t deviceId, const WaveFormat* format);
WaveResult waveInClose(HWAVEIN handle);  // deletes the handle

}  // namespace waveio
