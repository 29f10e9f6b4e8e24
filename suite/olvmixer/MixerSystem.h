// Which mixer device MixerOpen uses. On each open: the built-in mixer when CORVANA_DEVICES=builtin
// (or builtin:N) is set or when ALSA's default card has no usable mixer, else ALSA. Tests may put
// a device in place (it must outlive its use); nullptr goes back to the automatic choice.
#pragma once

#include "olvmixer/MixerDevice.h"

namespace olvmixer {

void setMixerDevice(MixerDevice* device);

}  // namespace olvmixer
