#include "waveio/SoundLevels.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "waveio/WaveIn.h"
#include "waveio/WaveOut.h"

namespace waveio {
namespace {

// The open devices of the process. Devices add themselves when opened and remove themselves
// before they are destroyed; a reading holds the registry's lock while it asks them.
struct Registry {
  std::mutex mutex;
  std::vector<const WaveOut*> outputs;
  std::vector<const WaveIn*> inputs;
};

Registry& registry() {
  static Registry r;
  return r;
}

}  // namespace

namespace levels {

void addOutput(const WaveOut* device) {
  std::lock_guard lock(registry().mutex);
  registry().outputs.push_back(device);
}
void removeOutput(const WaveOut* device) {
  std::lock_guard lock(registry().mutex);
  std::erase(registry().outputs, device);
}
void addInput(const WaveIn* device) {
  std::lock_guard lock(registry().mutex);
  registry().inputs.push_back(device);
}
void removeInput(const WaveIn* device) {
  std::lock_guard lock(registry().mutex);
  std::erase(registry().inputs, device);
}

}  // namespace levels

uint32_t currentOutputPeak() {
  std::lock_guard lock(registry().mutex);
  uint32_t peak = 0;
  for (const WaveOut* device : registry().outputs) peak = std::max(peak, device->peakLevel());
  return peak;
}

uint32_t currentInputPeak() {
  std::lock_guard lock(registry().mutex);
  uint32_t peak = 0;
  for (const WaveIn* device : registry().inputs) peak = std::max(peak, device->peakLevel());
  return peak;
}

}  // namespace waveio
