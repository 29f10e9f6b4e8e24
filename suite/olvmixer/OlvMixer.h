// The mixer library: the sound card's speaker and microphone volumes and the input and output
// levels behind four control ids, and the change notification (0x3D1) to the window that opened
// it. One mixer is open per process at a time.
#pragma once

#include <cstdint>

#include "platform/MessageWindow.h"

namespace olvmixer {

// Control ids.
inline constexpr uint32_t kSpeakerVolume = 0;  // master output volume, fader
inline constexpr uint32_t kMicVolume = 1;      // capture volume, fader
inline constexpr uint32_t kInputLevel = 2;     // wave-in peak, meter 0..32767
inline constexpr uint32_t kOutputLevel = 3;    // wave-out peak, meter 0..32767

// Posted to the window given to MixerOpen when a volume changes, whoever changed it
// (wParam 0, lParam: the control id).
inline constexpr uint32_t MM_MIXM_CONTROL_CHANGE = 0x3D1;

// Opens the mixer (the machine's card, or the built-in one when there is no card or
// CORVANA_DEVICES=builtin or builtin:N) and reports changes to `window` from now on. Non-zero on
// success; 0 when already open or when no mixer can be opened.
uint32_t MixerOpen(platform::WindowHandle window);

// Number of steps of a control (values run from 0 to steps - 1); 0 when closed or for an
// unknown id.
uint32_t MixerGetRange(uint32_t id);

// The current value of a control (a meter's current level); 0 when closed or unknown.
uint32_t MixerGetValue(uint32_t id);

// Sets a volume (id 0 or 1), clamped to its range. Non-zero when set.
uint32_t MixerSetValue(uint32_t id, uint32_t value);

// Closes the mixer; no notification is posted after it returns.
void MixerClose();

}  // namespace olvmixer
