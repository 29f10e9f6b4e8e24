// The panel's view of the wave-out / wave-in device layer: the devices (waveOut*, waveIn*), their
// buffer headers and sound formats, the sound system that chooses the real or the built-in card,
// and the WAV file reader the panel's sound players use.
#pragma once

#include "waveio/SoundCard.h"
#include "waveio/WavFile.h"
#include "waveio/WaveFormat.h"
#include "waveio/WaveHeader.h"
#include "waveio/WaveIn.h"
#include "waveio/WaveOut.h"
