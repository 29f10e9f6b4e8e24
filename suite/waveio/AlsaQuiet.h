// ALSA's library prints its own complaints (no card, unknown device, bad configuration) to
// standard error; our callers get results instead. Every ALSA user opens through this first.
#pragma once

namespace waveio {

// Turns ALSA's own error printing off for the process; safe to call from any thread, any time.
void SilenceAlsaLibrary();

}  // namespace waveio
