/*
 * Wraps one WavRecorder in a process-wide library behind a mutex; its reports go to
 * RecorderCallBack with the instance set beforehand. WavRecorderOpen builds and opens the
 * recorder, WavRecorderStart starts its device, and WavRecorderClose takes it out and closes it.
 */
#include "olvvmad/OlvVmad.h"

#include <QFile>

#include <memory>
#include <mutex>

#include "olvvmad/WavRecorder.h"

namespace {

// What the library holds: the instance to report for and the open recording, if any.
struct Library {
  std::mutex mutex;
  unsigned long instance = 0;
  std::unique_ptr<olvvmad::WavRecorder> recorder;
};

Library& library() {
  static Library lib;
  return lib;
}

}  // namespace

void WavRecorderSetInstance(unsigned long recorder) {
  Library& lib = library();
  std::lock_guard lock(lib.mutex);
  lib.instance = recorder;
}

uint32_t WavRecorderOpen(const char* name, unsigned long a, unsigned long b) {
  Library& lib = library();
  std::lock_guard lock(lib.mutex);
  if (lib.recorder || name == nullptr) return 0;
  // The instance is read now, so a later WavRecorderSetInstance only affects the next recording.
  auto recorder = std::make_unique<olvvmad::WavRecorder>(lib.instance, &RecorderCallBack);
  // A device number that does not fit in 32 bits is refused rather than truncated.
  if (a > UINT32_MAX || !recorder->open(QFile::decodeName(name), static_cast<uint32_t>(a),
                                        olvvmad::WavRecorder::bufferBytesFor(b)))
    return 0;
  lib.recorder = std::move(recorder);
  return 1;
}

uint32_t WavRecorderStart() {
  Library& lib = library();
  std::lock_guard lock(lib.mutex);
  return lib.recorder && lib.recorder->start() ? 1 : 0;
}

uint32_t WavRecorderClose() {
  std::unique_ptr<olvvmad::WavRecorder> recorder;
  {
    Library& lib = library();
    std::lock_guard lock(lib.mutex);
    // The recorder is taken out under the lock and closed after the lock is released. A second
    // close finds nothing and returns 0.
    recorder = std::move(lib.recorder);
  }
  return recorder && recorder->close() ? 1 : 0;
}
