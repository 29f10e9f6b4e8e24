// The recorder component's view of the audio recorder library: its operations behind an
// interface, so a test can watch which calls the component makes. olvvmadLibrary() is the real
// library.
#pragma once

#include <cstdint>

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
