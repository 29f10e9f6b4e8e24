// The audio recorder library: records GSM 6.10 sound (mono, 11025 samples/s, 65-byte blocks)
// from a wave-in device into a WAV file with the 48-byte header (data length at byte 44, data
// from byte 48), and reports its progress to the program's RecorderCallBack. One recording at a
// time per process.
#pragma once

#include <cstdint>

// Implemented by the program that uses the library, under this name. Called from the library's
// recording thread:
//   kind 1 (kRecorderProgress): `size` = bytes of sound written so far, `flag` 0;
//   kind 2 (kRecorderError): `flag` = a RecorderError code (non-zero), `size` = bytes written.
// `recorder` is the value given to WavRecorderSetInstance.
void RecorderCallBack(unsigned int kind, unsigned long recorder, unsigned long size,
                      unsigned long flag);

namespace olvvmad {

inline constexpr unsigned int kRecorderProgress = 1;
inline constexpr unsigned int kRecorderError = 2;

enum RecorderError : unsigned long {
  kWriteFailed = 1,  // the file could not be written (disk full); the recording stops growing
};

inline constexpr uint32_t kSamplesPerSec = 11025;  // Hz

}  // namespace olvvmad

// The value passed back as `recorder` to RecorderCallBack for the next recording (the recorder
// component gives its own address). It stays until changed.
void WavRecorderSetInstance(unsigned long recorder);

// Prepares a recording into `name` (created or emptied, header written) from wave-in device `a`
// (0 is the first one) in buffers of `b` bytes (rounded down to whole 65-byte blocks, at least
// one; 520 = 8 blocks = 2560 samples, about 232 ms; 0 chooses 520). Progress is reported once per
// buffer. Non-zero when the file and the sound input are ready; 0 when a recording is already
// open, the name is empty or the file or the device cannot be opened.
uint32_t WavRecorderOpen(const char* name, unsigned long a, unsigned long b);

// Starts recording; non-zero when the device started. Reports begin with the first buffer.
uint32_t WavRecorderStart();

// Ends the recording: stops the device, completes the header (data length at byte 44, RIFF size
// at byte 4) and closes the file. When it returns the file is complete and no report is running
// or will come. Non-zero when a recording was open and the file was completed.
uint32_t WavRecorderClose();
