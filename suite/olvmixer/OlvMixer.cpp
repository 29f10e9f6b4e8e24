/*
 * Holds the open mixer in a process-wide Library behind one mutex, and maps the four control ids
 * onto the device's two faders or onto level sources. MixerOpen chooses a device: the one put in
 * place, else ALSA's default card unless the built-in mixer is requested, else the virtual mixer.
 * It starts that device with a callback that posts MM_MIXM_CONTROL_CHANGE to the window. Every
 * other call returns 0 until an open succeeds. MixerClose stops the device and drops the owned
 * ALSA mixer.
 */
#include "olvmixer/OlvMixer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "olvmixer/AlsaMixer.h"
#include "olvmixer/MixerLevels.h"
#include "olvmixer/MixerSystem.h"
#include "olvmixer/VirtualMixer.h"
#include "platform/DeviceSetting.h"
#include "waveio/SoundLevels.h"

namespace olvmixer {
namespace {

// What the library holds between MixerOpen and MixerClose.
struct Library {
  std::mutex mutex;
  // Only setMixerDevice writes this, and it survives MixerClose, so it applies to every later
  // open.
  MixerDevice* chosen = nullptr;    // put in place by setMixerDevice
  MixerDevice* device = nullptr;    // the open device, or null when closed
  // Null while a chosen or built-in device is in use; reset by MixerClose and by a failed start.
  std::unique_ptr<AlsaMixer> alsa;  // owned when ALSA was chosen
  platform::WindowHandle window = nullptr;
  LevelSource inputSource;   // registered; empty: the wave-in devices' peak
  LevelSource outputSource;  // registered; empty: the wave-out devices' peak
};

Library& library() {
  static Library lib;
  return lib;
}

bool builtinRequested() { return platform::CurrentDeviceSetting().builtinOnly; }

bool isFader(uint32_t id, Fader& fader) {
  if (id == kSpeakerVolume)
    fader = Fader::Speaker;
  else if (id == kMicVolume)
    fader = Fader::Mic;
  else
    return false;
  return true;
}

constexpr uint32_t kMeterSteps = 32768;  // peak magnitudes 0..32767

}  // namespace

void setMixerDevice(MixerDevice* device) {
  Library& lib = library();
  std::lock_guard lock(lib.mutex);
  lib.chosen = device;
}

bool MixerSetLevelSource(uint32_t id, LevelSource source) {
  Library& lib = library();
  std::lock_guard lock(lib.mutex);
  if (id == kInputLevel)
    lib.inputSource = std::move(source);
  else if (id == kOutputLevel)
    lib.outputSource = std::move(source);
  else
    return false;
  return true;
}

uint32_t MixerOpen(platform::WindowHandle window) {
  Library& lib = library();
  std::lock_guard lock(lib.mutex);
  // A second open is refused without touching the open device or its window.
  if (lib.device != nullptr) return 0;
  MixerDevice* device = lib.chosen;
  if (device == nullptr && !builtinRequested()) {
    auto alsa = std::make_unique<AlsaMixer>();
    // When the card cannot be opened, `alsa` is destroyed at the end of this block and the virtual
    // mixer is used instead.
    if (alsa->open("default")) {
      lib.alsa = std::move(alsa);
      device = lib.alsa.get();
    }
  }
  if (device == nullptr) device = &virtualMixer();
  // The window is captured by value and the callback may run on any thread; lParam carries the
  // control id of the fader that changed.
  const bool started = device->start([window](Fader fader) {
    platform::PostMessage(window, MM_MIXM_CONTROL_CHANGE, 0,
                          fader == Fader::Speaker ? kSpeakerVolume : kMicVolume);
  });
  if (!started) {
    // A failed start leaves nothing owned and lib.device still null, so the next MixerOpen tries
    // again from scratch.
    lib.alsa.reset();
    return 0;
  }
  lib.device = device;
  lib.window = window;
  return 1;
}

uint32_t MixerGetRange(uint32_t id) {
  Library& lib = library();
  std::lock_guard lock(lib.mutex);
  if (lib.device == nullptr) return 0;
  Fader fader;
  if (isFader(id, fader)) return lib.device->steps(fader);
  // Meters report their 32768 steps whichever source stands behind them.
  return id == kInputLevel || id == kOutputLevel ? kMeterSteps : 0;
}

uint32_t MixerGetValue(uint32_t id) {
  Library& lib = library();
  std::unique_lock lock(lib.mutex);
  if (lib.device == nullptr) return 0;
  Fader fader;
  if (isFader(id, fader)) return lib.device->value(fader);
  LevelSource source;
  if (id == kInputLevel) {
    // The source is copied under the lock, so a concurrent MixerSetLevelSource cannot replace it
    // while it is being called.
    source = lib.inputSource ? lib.inputSource : LevelSource(&waveio::currentInputPeak);
  } else if (id == kOutputLevel) {
    source = lib.outputSource ? lib.outputSource : LevelSource(&waveio::currentOutputPeak);
  } else {
    return 0;
  }
  // The source runs without the mutex, so a slow source does not hold up other calls, and a source
  // that calls back into this library does not find the mutex held.
  lock.unlock();
  // A source returning 40000, for example, reads as 32767.
  return std::min(source(), kMeterSteps - 1);
}

uint32_t MixerSetValue(uint32_t id, uint32_t value) {
  Library& lib = library();
  std::lock_guard lock(lib.mutex);
  Fader fader;
  if (lib.device == nullptr || !isFader(id, fader)) return 0;
  const uint32_t steps = lib.device->steps(fader);
  // Without this check, steps - 1 would wrap to 4294967295 and the clamp would let any value
  // through.
  if (steps == 0) return 0;
  // On the virtual mixer's 32 steps, for example, a value of 100 is stored as 31.
  return lib.device->setValue(fader, std::min(value, steps - 1)) ? 1 : 0;
}

void MixerClose() {
  Library& lib = library();
  std::lock_guard lock(lib.mutex);
  if (lib.device == nullptr) return;
  // Runs under the lock, and no callback starts after stop() returns, so nothing is posted once
  // MixerClose returns.
  lib.device->stop();
  lib.device = nullptr;
  lib.alsa.reset();
  lib.window = nullptr;
}

}  // namespace olvmixer
