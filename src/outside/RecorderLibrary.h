// The panel's view of the audio recorder library: the kinds of report it gives the program's
// RecorderCallBack, and its operations behind an interface, so a test can watch which calls the
// recorder component makes. olvvmadLibrary() is the real library.
#pragma once

#include <cstdint>

#include "olvvmad/OlvVmad.h"

namespace outside {

class RecorderLibrary {
 public:
  virtual ~RecorderLibrary() = default;
  // Gives the library the value it passes back to RecorderCallBack as `recorder`.
  virtual void WavRecorderSetInstance(unsigned long recorder) = 0;
  virtual uint32_t WavRecorderOpen(const char* name, unsigned long a, unsigned long b) = 0;
  virtual uint32_t WavRecorderStart() = 0;
  virtual uint32_t WavRecorderClose() = 0;
};

// The process's audio recorder library.
RecorderLibrary& olvvmadLibrary();

}  // namespace outside
