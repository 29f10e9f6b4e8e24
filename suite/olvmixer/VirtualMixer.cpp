/*
 * Keeps the two fader values and the change callback behind one mutex. setValue and setFromOutside
 * both go through change(), which stores an in-range value and reports it while still holding the
 * lock.
 */
#include "olvmixer/VirtualMixer.h"

namespace olvmixer {

bool VirtualMixer::start(Changed changed) {
  std::lock_guard lock(mutex_);
  changed_ = std::move(changed);
  return true;
}

void VirtualMixer::stop() {
  // Reports are made under the lock, so none runs once this returns.
  std::lock_guard lock(mutex_);
  changed_ = nullptr;
}

uint32_t VirtualMixer::steps(Fader) { return kSteps; }

uint32_t VirtualMixer::value(Fader fader) {
  std::lock_guard lock(mutex_);
  return fader == Fader::Speaker ? speaker_ : mic_;
}

bool VirtualMixer::setValue(Fader fader, uint32_t value) { return change(fader, value); }

bool VirtualMixer::setFromOutside(Fader fader, uint32_t value) { return change(fader, value); }

bool VirtualMixer::change(Fader fader, uint32_t value) {
  // The range check needs no lock: 31 is accepted, 32 is refused.
  if (value >= kSteps) return false;
  std::lock_guard lock(mutex_);
  uint32_t& field = fader == Fader::Speaker ? speaker_ : mic_;
  // Setting the value a fader already holds succeeds but reports nothing.
  if (field == value) return true;
  field = value;
  if (changed_) changed_(fader);
  return true;
}

VirtualMixer& virtualMixer() {
  static VirtualMixer mixer;
  return mixer;
}

}  // namespace olvmixer
