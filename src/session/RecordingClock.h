// The panel's clock of a recording or a playback: milliseconds since it started, on the clock
// the panel runs on, held back while paused.
#pragma once

#include <cstdint>

#include "platform/Clock.h"

namespace session {

class RecordingClock {
 public:
  explicit RecordingClock(platform::Clock& clock) : clock_(clock) {}
  // Starts at 0 now.
  void Start() {
    startTick_ = clock_.tickCount();
    elapsedMs_ = 0;
  }
  // Milliseconds since the start (less the pauses), kept as the last reading.
  uint32_t Update() {
    elapsedMs_ = clock_.tickCount() - startTick_;
    return elapsedMs_;
  }
  // The last reading, in milliseconds.
  uint32_t ElapsedMs() const { return elapsedMs_; }
  // A pause holds the clock at its last reading; the resume goes on from there.
  void Pause() { pauseTick_ = startTick_ + elapsedMs_; }
  void Resume() { startTick_ += clock_.tickCount() - pauseTick_; }

 private:
  friend class MessageSessionProbe;  // tests: starts the clock at a given tick

  platform::Clock& clock_;
  uint32_t startTick_ = 0;  // tick of the start, moved on by each pause
  uint32_t elapsedMs_ = 0;  // ms since startTick_ at the last reading
  uint32_t pauseTick_ = 0;  // tick of the last reading before a pause
};

}  // namespace session
