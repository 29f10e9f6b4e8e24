#include "StubPlayback.h"

#include <algorithm>
#include <cmath>

namespace vextract {

namespace {
// A device whose position has not moved for this long while it should is given up.
constexpr int64_t kStalledDeviceUs = 2000000;
// How often the sound is topped up while pictures wait: a fifth of what the output holds
// (250 ms), so a busy machine has time to spare before the sound runs dry.
constexpr int kSoundFeedMs = 50;
}  // namespace

PictureTrace::~PictureTrace() {
  if (file_ != nullptr) std::fclose(file_);
}

bool PictureTrace::open(const std::string& path) {
  file_ = std::fopen(path.c_str(), "w");
  return file_ != nullptr;
}

void PictureTrace::shown(size_t frame, uint32_t frameMs, double clockMs, double wallMs) {
  if (file_ == nullptr) return;
  std::fprintf(file_, "%zu %u %.1f %.1f\n", frame, frameMs, clockMs, wallMs);
  std::fflush(file_);
}

StubPlayback::StubPlayback(const StubMessage& message, StubWindow& window, const StubClock& clock)
    : message_(message), window_(window), clock_(clock) {}

void StubPlayback::useSound(std::unique_ptr<SoundOutput> output, std::string& soundProblem) {
  if (!message_.soundPlan.timing || message_.sound.empty()) return;
  source_ = SoundSource::Make(message_.sound, message_.soundPlan.format, *message_.soundPlan.timing,
                              soundProblem);
  if (!source_) return;
  if (output == nullptr) {
    if (soundProblem.empty()) soundProblem = "no sound output";
    return;
  }
  if (!output->open(source_->layout(), soundProblem)) return;
  output_ = std::move(output);
}

double StubPlayback::clockMs() {
  if (paused_) return pausedAtMs_;
  if (output_ != nullptr) {
    const int64_t played = output_->played();
    if (played < 0) {
      dropSound("the sound device failed");
    } else {
      const uint64_t heard = heardBase_ + static_cast<uint64_t>(played);
      const int64_t now = clock_.nowUs();
      if (static_cast<int64_t>(heard) != lastHeard_) {
        lastHeard_ = static_cast<int64_t>(heard);
        lastMoveUs_ = now;
      } else if (now - lastMoveUs_ > kStalledDeviceUs) {
        dropSound("the sound device stopped playing");
        return clockMs();
      }
      const double ms = source_->clockMsAt(heard);
      wallBaseMs_ = ms;
      wallBaseUs_ = now;
      // After the sound, any later pictures go on by the wall clock.
      if (written_ == source_->frameCount() && heard >= written_) output_.reset();
      return ms;
    }
  }
  return wallBaseMs_ + static_cast<double>(clock_.nowUs() - wallBaseUs_) / 1000.0;
}

void StubPlayback::dropSound(const char* why) {
  std::fprintf(stderr, "No sound: %s; the pictures play on.\n", why);
  const double heard = static_cast<double>(std::max<int64_t>(lastHeard_, 0));
  const double at = source_ ? source_->clockMsAt(static_cast<uint64_t>(heard)) : 0;
  output_.reset();
  // The wall clock goes on from the last good reading (or from the sound heard, when later).
  if (at > wallBaseMs_) {
    wallBaseMs_ = at;
    wallBaseUs_ = clock_.nowUs();
  }
}

void StubPlayback::feedSound() {
  if (output_ == nullptr || paused_) return;
  while (written_ < source_->frameCount()) {
    const uint64_t room = output_->writable();
    if (room == 0) return;
    const std::span<const uint8_t> bytes = source_->frames(written_, room);
    const int64_t taken = output_->write(bytes);
    if (taken < 0) {
      dropSound("the sound device failed");
      return;
    }
    if (taken == 0) return;
    written_ += static_cast<uint64_t>(taken);
  }
}

void StubPlayback::pause() {
  pausedAtMs_ = clockMs();
  paused_ = true;
  if (output_ != nullptr) {
    // The device forgets what it holds; playing on starts from the frame last heard.
    const int64_t played = output_->played();
    heardBase_ += static_cast<uint64_t>(std::max<int64_t>(played, 0));
    written_ = std::min(written_, heardBase_);
    heardBase_ = written_;
    output_->stop();
  }
}

void StubPlayback::resume() {
  paused_ = false;
  wallBaseMs_ = pausedAtMs_;
  wallBaseUs_ = clock_.nowUs();
  if (output_ != nullptr) {
    lastHeard_ = -1;
    lastMoveUs_ = clock_.nowUs();
    if (!output_->start()) dropSound("the sound device did not start again");
  }
}

void StubPlayback::redraw() {
  const StubWindow::Area area = window_.pictureArea();
  if (shown_.width == area.width && shown_.height == area.height) {
    window_.show(shown_);
  } else if (decoder_.scale(area.width, area.height, window_.lsbFirst(), shown_)) {
    // A new size: the picture decoded last (at worst the next one, decoded ahead).
    window_.show(shown_);
  }
}

void StubPlayback::decodeThrough(int frame) {
  while (decodedUpTo_ < frame) {
    ++decodedUpTo_;
    decoder_.decode(message_.frames[static_cast<size_t>(decodedUpTo_)].picture());
    ++decoded_;
  }
}

void StubPlayback::showFrame(int frame) {
  const StubWindow::Area area = window_.pictureArea();
  if (readyFrame_ == frame && ready_.width == area.width && ready_.height == area.height) {
    std::swap(shown_, ready_);
  } else {
    decodeThrough(frame);
    if (!decoder_.scale(area.width, area.height, window_.lsbFirst(), shown_)) return;
  }
  readyFrame_ = -1;
  window_.show(shown_);
}

void StubPlayback::prepareNext(int frame) {
  if (frame >= static_cast<int>(message_.frames.size()) || decodedUpTo_ >= frame) return;
  decodeThrough(frame);
  const StubWindow::Area area = window_.pictureArea();
  if (decoder_.scale(area.width, area.height, window_.lsbFirst(), ready_)) readyFrame_ = frame;
}

int StubPlayback::waitMs(double clock, int shown) const {
  double wait = 100;
  const size_t next = static_cast<size_t>(shown + 1);
  if (next < message_.frames.size()) wait = static_cast<double>(message_.frames[next].Time) - clock;
  if (output_ != nullptr) {
    wait = std::min<double>(wait, kSoundFeedMs);
    // Once all is written, the end of the sound is a moment to wake up for.
    if (written_ == source_->frameCount()) {
      const double left =
          static_cast<double>(written_ - static_cast<uint64_t>(std::max<int64_t>(lastHeard_, 0))) *
          1000.0 / source_->layout().rate;
      wait = std::min(wait, left);
    }
  }
  return std::clamp(static_cast<int>(std::ceil(wait)), 1, 100);
}

StubPlayback::End StubPlayback::run() {
  startUs_ = clock_.nowUs();
  wallBaseUs_ = startUs_;
  lastMoveUs_ = startUs_;
  const bool soundMode = output_ != nullptr;
  messagecore::PictureSchedule schedule(message_.frames,
                                        soundMode ? messagecore::PictureSchedule::Mode::Sound
                                                  : messagecore::PictureSchedule::Mode::VideoOnly);
  feedSound();
  for (;;) {
    const WindowEvent event = window_.next(0);
    if (event == WindowEvent::Close)
      return window_.failure().empty() ? End::Closed : End::DisplayLost;
    if (event == WindowEvent::TogglePause) paused_ ? resume() : pause();
    if (event == WindowEvent::Redraw) redraw();
    if (paused_) {
      const WindowEvent waited = window_.next(100);
      if (waited == WindowEvent::Close)
        return window_.failure().empty() ? End::Closed : End::DisplayLost;
      if (waited == WindowEvent::TogglePause) resume();
      if (waited == WindowEvent::Redraw) redraw();
      continue;
    }
    feedSound();
    const double clock = clockMs();
    const uint32_t clockMs32 = static_cast<uint32_t>(std::clamp(clock, 0.0, 4294967295.0));
    // In sound mode every due picture is decoded in order (each builds on the one before) and
    // the ones the clock has overtaken are not drawn; without sound one picture per look.
    while (const auto step = schedule.next(clockMs32)) {
      const messagecore::FrameEntry& frame = message_.frames[static_cast<size_t>(step->frame)];
      decodeThrough(step->frame);
      if (step->draw) {
        showFrame(step->frame);
        ++picturesShown_;
        if (trace_ != nullptr) {
          trace_->shown(static_cast<size_t>(step->frame), frame.Time, clockMs(),
                        static_cast<double>(clock_.nowUs() - startUs_) / 1000.0);
        }
      }
      if (!soundMode) break;
    }
    if (output_ == nullptr && schedule.finished(clockMs32)) return End::Finished;
    // The next picture is decoded and scaled while waiting for its time, so that it only has
    // to be put on the screen when its time comes.
    prepareNext(schedule.shown() + 1);
    const WindowEvent waited = window_.next(waitMs(clock, schedule.shown()));
    if (waited == WindowEvent::Close)
      return window_.failure().empty() ? End::Closed : End::DisplayLost;
    if (waited == WindowEvent::TogglePause) pause();
    if (waited == WindowEvent::Redraw) redraw();
  }
}

}  // namespace vextract
