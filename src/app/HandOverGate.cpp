/*
 * Hand opens a file at once when nothing holds the gate and no question is open. Otherwise it
 * keeps the file and starts the timer, and Retry opens the kept file on the first tick after Free
 * turns true.
 */
#include "app/HandOverGate.h"

#include "platform/Clock.h"
#include "platform/OpenQuestions.h"

namespace app {

HandOverGate::HandOverGate(platform::Clock& clock, std::function<void(const QString&)> open)
    : open_(std::move(open)), retry_(clock.createTimer()) {
  retry_->setInterval(kRetryMs);
  retry_->onTimer = [this] { Retry(); };
}

HandOverGate::~HandOverGate() = default;

bool HandOverGate::Free() const { return holds_ == 0 && platform::OpenQuestions() == 0; }

void HandOverGate::Hand(const QString& file) {
  if (Free()) {
    waiting_.clear();
    retry_->setEnabled(false);
    open_(file);
    return;
  }
  // A later file overwrites the waiting one, so only the last hand-over is ever opened.
  waiting_ = file;
  retry_->setEnabled(true);
}

void HandOverGate::Retry() {
  // The timer also ticks inside a dialog's wait; the file goes on waiting there.
  if (!Free() || waiting_.isEmpty()) return;
  // The timer stops and the waiting file is cleared before open_ runs, so a second Hand made from
  // inside open_ starts a fresh wait.
  retry_->setEnabled(false);
  const QString file = waiting_;
  waiting_.clear();
  open_(file);
}

}  // namespace app
