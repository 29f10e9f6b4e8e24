// Files handed over by a second start, opened only when the panel is free. While the panel asks
// the user something (any question of the user interaction) or holds the gate (a save, a
// conversion), the open routine must not run inside that wait: it would drop the recording being
// saved and its working files. The file then waits and is opened once the wait is over; a later
// file replaces a waiting one.
#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace platform {
class Clock;
class Timer;
}  // namespace platform

namespace app {

class HandOverGate {
 public:
  // How often a waiting file looks whether the panel is free (ms, on the panel's clock).
  static constexpr uint32_t kRetryMs = 100;

  // `open` opens a file handed over (and may still refuse it).
  HandOverGate(platform::Clock& clock, std::function<void(const QString&)> open);
  ~HandOverGate();
  HandOverGate(const HandOverGate&) = delete;
  HandOverGate& operator=(const HandOverGate&) = delete;

  // Holds files back for its lifetime.
  class Hold {
   public:
    explicit Hold(HandOverGate& gate) : gate_(gate) { ++gate_.holds_; }
    ~Hold() { --gate_.holds_; }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    HandOverGate& gate_;
  };

  // No question is open and nothing holds the gate.
  bool Free() const;
  // Opens `file` now when the panel is free, else keeps it until it is.
  void Hand(const QString& file);
  // The file waiting to be opened; empty when none.
  const QString& Waiting() const { return waiting_; }

 private:
  void Retry();

  std::function<void(const QString&)> open_;
  std::unique_ptr<platform::Timer> retry_;
  QString waiting_;
  int holds_ = 0;
};

}  // namespace app
