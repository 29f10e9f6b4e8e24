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

namespace outside {

// Formats, buffers, results and the WAV file reader.
using waveio::WaveFormat;
using waveio::WaveHeader;
using waveio::WaveResult;
using waveio::WavFile;

// Devices: the device objects, and the handle operations on them.
using waveio::HWAVEIN;
using waveio::HWAVEOUT;
using waveio::MM_WOM_DONE;
using waveio::WAVE_MAPPER;
using waveio::WaveIn;
using waveio::waveInClose;
using waveio::waveInGetNumDevs;
using waveio::waveInOpen;
using waveio::WaveOut;
using waveio::waveOutClose;
using waveio::waveOutGetNumDevs;
using waveio::waveOutOpen;
using waveio::waveOutPause;
using waveio::waveOutPrepareHeader;
using waveio::waveOutReset;
using waveio::waveOutRestart;
using waveio::waveOutUnprepareHeader;
using waveio::waveOutWrite;

}  // namespace outside
