// One GSM WAV recording: the file, the wave-in device that feeds it and the byte count. The
// device's thread writes each buffer in one write() and reports it; close() completes the header.
// A marker beside the file says a sound-only recording runs, so a crash or a kill leaves a
// recording that the next start finds and seals.
#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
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
  // Writes the header for the blocks written so far; with mutex_ held.
  bool writeHeader();
  // The seal on SIGTERM and SIGHUP: the header learns its length, no block lands after it.
  void sealNow();

  const unsigned long instance_;
  const Report report_;
  std::mutex mutex_;  // guards file_ and sealed_ against the sealing thread
  std::FILE* file_ = nullptr;
  bool sealed_ = false;
  QString path_;
  uint64_t blocks_ = 0;  // buffers written (the kill hook counts them)
  int sealId_ = 0;
  std::unique_ptr<waveio::WaveIn> in_;
  std::atomic<uint64_t> dataBytes_{0};
  std::atomic<bool> failed_{false};
};

}  // namespace olvvmad
