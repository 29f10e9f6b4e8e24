// One GSM WAV recording: the file, the wave-in device that feeds it and the byte count. The
// device's thread writes each buffer and reports it; close() completes the header.
#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "waveio/WaveIn.h"

namespace olvvmad {

class WavRecorder {
 public:
  using Report = void (*)(unsigned int kind, unsigned long recorder, unsigned long size,
                          unsigned long flag);

  WavRecorder(unsigned long instance, Report report);
  ~WavRecorder();  // closes

  bool open(const QString& path, uint32_t device, uint32_t bufferBytes);
  bool start();
  bool close();  // true when the file was completed

  uint64_t dataBytes() const { return dataBytes_; }

  // Buffer size used for a requested size: whole blocks, at least one; 0 chooses 520.
  static uint32_t bufferBytesFor(unsigned long requested);

 private:
  void write(const uint8_t* data, uint32_t bytes);  // on the device's thread

  const unsigned long instance_;
  const Report report_;
  std::FILE* file_ = nullptr;
  std::unique_ptr<waveio::WaveIn> in_;
  std::atomic<uint64_t> dataBytes_{0};
  std::atomic<bool> failed_{false};
};

}  // namespace olvvmad
