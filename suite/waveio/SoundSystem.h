// Which sound card the wave devices use when the caller names none. On first use: the built-in
// card when CORVANA_DEVICES=builtin (or builtin:N) is set or when ALSA has no output device, else
// ALSA. Tests and programs may put another card in place (it must outlive its use); nullptr goes
// back to the automatic choice.
#pragma once

#include "waveio/SoundCard.h"

namespace waveio {

SoundCard& soundCard();
void setSoundCard(SoundCard* card);

// True when the automatic choice is (or would be) the built-in card.
bool builtinSoundChosen();

}  // namespace waveio
