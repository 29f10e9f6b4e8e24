/*
 * Implements the mixer over ALSA. open picks one playback element and one capture element of a
 * card and keeps the mixer handle. start hooks elementEvent onto those elements and runs a watcher
 * thread that polls the mixer's descriptors plus an eventfd, so value changes made by any program
 * reach the Changed callback as Speaker or Mic. steps, value and setValue map each element's raw
 * range onto a scale starting at zero, under mutex_, which also covers the watcher's event
 * handling. The destructor stops the watcher before closing the handle.
 */
#include "olvmixer/AlsaMixer.h"

#include "waveio/AlsaQuiet.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace olvmixer {
namespace {

// Only index 0 counts, so a second "Master" with index 1 is never taken as the master.
bool named(snd_mixer_elem_t* e, const char* name) {
  return std::strcmp(snd_mixer_selem_get_name(e), name) == 0 && snd_mixer_selem_get_index(e) == 0;
}

}  // namespace

AlsaMixer::~AlsaMixer() {
  stop();
  if (handle_ != nullptr) snd_mixer_close(handle_);
}

bool AlsaMixer::open(const std::string& card) {
  // A second open on the same object fails instead of replacing the handle already kept.
  if (handle_ != nullptr) return false;
  waveio::SilenceAlsaLibrary();
  snd_mixer_t* h = nullptr;
  if (snd_mixer_open(&h, 0) < 0) return false;
  if (snd_mixer_attach(h, card.c_str()) < 0 || snd_mixer_selem_register(h, nullptr, nullptr) < 0 ||
      snd_mixer_load(h) < 0) {
    snd_mixer_close(h);
    return false;
  }
  snd_mixer_elem_t* master = nullptr;
  snd_mixer_elem_t* anyPlayback = nullptr;
  snd_mixer_elem_t* capture = nullptr;
  snd_mixer_elem_t* mic = nullptr;
  snd_mixer_elem_t* anyCapture = nullptr;
  // Inactive elements are skipped, and the first match of each kind is kept, so among equals the
  // earliest element wins.
  for (snd_mixer_elem_t* e = snd_mixer_first_elem(h); e != nullptr; e = snd_mixer_elem_next(e)) {
    if (!snd_mixer_selem_is_active(e)) continue;
    if (snd_mixer_selem_has_playback_volume(e)) {
      if (master == nullptr && named(e, "Master")) master = e;
      if (anyPlayback == nullptr) anyPlayback = e;
    }
    if (snd_mixer_selem_has_capture_volume(e)) {
      if (capture == nullptr && named(e, "Capture")) capture = e;
      if (mic == nullptr && named(e, "Mic")) mic = e;
      if (anyCapture == nullptr) anyCapture = e;
    }
  }
  speaker_ = master != nullptr ? master : anyPlayback;
  mic_ = capture != nullptr ? capture : (mic != nullptr ? mic : anyCapture);
  // One of the two may stay null. The mixer is kept when either exists; then steps and value give
  // 0 and setValue gives false for the missing fader.
  if (speaker_ == nullptr && mic_ == nullptr) {
    snd_mixer_close(h);
    speaker_ = nullptr;
    mic_ = nullptr;
    return false;
  }
  handle_ = h;
  return true;
}

snd_mixer_elem_t* AlsaMixer::element(Fader fader) const {
  return fader == Fader::Speaker ? speaker_ : mic_;
}

bool AlsaMixer::start(Changed changed) {
  if (handle_ == nullptr || watcher_.joinable()) return false;
  // Non-blocking, so the single write in stop never waits.
  wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd_ < 0) return false;
  {
    // changed_ is set under the lock that elementEvent runs under.
    std::lock_guard lock(mutex_);
    changed_ = std::move(changed);
    for (snd_mixer_elem_t* e : {speaker_, mic_}) {
      if (e == nullptr) continue;
      snd_mixer_elem_set_callback_private(e, this);
      snd_mixer_elem_set_callback(e, &AlsaMixer::elementEvent);
    }
  }
  // Reset before the thread runs, so a start after a stop does not end at once.
  stopping_ = false;
  watcher_ = std::thread([this] { watch(); });
  return true;
}

void AlsaMixer::stop() {
  if (watcher_.joinable()) {
    // Set before the wake-up write, so the woken watcher leaves at its check right after poll.
    stopping_ = true;
    const uint64_t one = 1;
    if (write(wakeFd_, &one, sizeof one) < 0) {
      // The watcher also wakes every second and sees stopping_.
    }
    watcher_.join();
  }
  if (wakeFd_ >= 0) {
    close(wakeFd_);
    wakeFd_ = -1;
  }
  std::lock_guard lock(mutex_);
  changed_ = nullptr;
  for (snd_mixer_elem_t* e : {speaker_, mic_})
    if (e != nullptr) snd_mixer_elem_set_callback(e, nullptr);
}

// Runs on the watcher thread: waits for the mixer's descriptors and lets ALSA dispatch the
// events to elementEvent, which reports the fader.
void AlsaMixer::watch() {
  std::vector<pollfd> fds;
  while (!stopping_) {
    {
      std::lock_guard lock(mutex_);
      const int count = snd_mixer_poll_descriptors_count(handle_);
      // Slot 0 is kept for wakeFd_ and ALSA fills the rest. The list is rebuilt on each pass
      // because the descriptor count may change: a count of 2 gives 3 entries, with ALSA writing
      // entries 1 and 2.
      fds.assign(static_cast<size_t>(std::max(count, 0)) + 1, pollfd{});
      if (count > 0)
        snd_mixer_poll_descriptors(handle_, fds.data() + 1, static_cast<unsigned>(count));
    }
    fds[0] = pollfd{wakeFd_, POLLIN, 0};
    const int ready = poll(fds.data(), fds.size(), 1000);
    if (stopping_) break;
    if (ready <= 0) continue;
    // The lock is taken only after poll returns, so value and setValue are not held up while the
    // watcher waits.
    std::lock_guard lock(mutex_);
    unsigned short revents = 0;
    snd_mixer_poll_descriptors_revents(handle_, fds.data() + 1,
                                       static_cast<unsigned>(fds.size() - 1), &revents);
    // Leaving the loop ends the watching; no further changes are reported until stop and a new
    // start.
    if (revents & (POLLERR | POLLHUP)) break;  // the card went away
    if (revents & POLLIN) snd_mixer_handle_events(handle_);
  }
}

// Called by snd_mixer_handle_events on the watcher thread, with mutex_ held.
int AlsaMixer::elementEvent(snd_mixer_elem_t* element, unsigned int mask) {
  auto* self = static_cast<AlsaMixer*>(snd_mixer_elem_get_callback_private(element));
  // A removal reports nothing; only masks with the value bit reach changed_.
  if (self == nullptr || mask == SND_CTL_EVENT_MASK_REMOVE) return 0;
  if ((mask & SND_CTL_EVENT_MASK_VALUE) == 0) return 0;
  // Only speaker_ and mic_ get this callback in start, so any element other than speaker_ is mic_.
  if (self->changed_) self->changed_(element == self->speaker_ ? Fader::Speaker : Fader::Mic);
  return 0;
}

uint32_t AlsaMixer::steps(Fader fader) {
  std::lock_guard lock(mutex_);
  snd_mixer_elem_t* e = element(fader);
  if (e == nullptr) return 0;
  long min = 0, max = 0;
  const int rc = fader == Fader::Speaker ? snd_mixer_selem_get_playback_volume_range(e, &min, &max)
                                         : snd_mixer_selem_get_capture_volume_range(e, &min, &max);
  if (rc < 0 || max < min) return 0;
  // The number of steps is max - min + 1. For example, a range of 0..87 gives 88 steps and -10..10
  // gives 21; very wide ranges are capped at UINT32_MAX.
  return static_cast<uint32_t>(std::min<long>(max - min, UINT32_MAX - 1) + 1);
}

uint32_t AlsaMixer::value(Fader fader) {
  std::lock_guard lock(mutex_);
  snd_mixer_elem_t* e = element(fader);
  if (e == nullptr) return 0;
  long min = 0, max = 0, v = 0;
  int rc;
  if (fader == Fader::Speaker) {
    rc = snd_mixer_selem_get_playback_volume_range(e, &min, &max);
    if (rc >= 0) rc = snd_mixer_selem_get_playback_volume(e, SND_MIXER_SCHN_FRONT_LEFT, &v);
  } else {
    rc = snd_mixer_selem_get_capture_volume_range(e, &min, &max);
    if (rc >= 0) rc = snd_mixer_selem_get_capture_volume(e, SND_MIXER_SCHN_FRONT_LEFT, &v);
  }
  if (rc < 0) return 0;
  // Only the front-left channel is read, clamped and shifted to start at zero: with min -10, a raw
  // 5 gives 15.
  return static_cast<uint32_t>(std::clamp(v, min, max) - min);
}

bool AlsaMixer::setValue(Fader fader, uint32_t value) {
  std::lock_guard lock(mutex_);
  snd_mixer_elem_t* e = element(fader);
  if (e == nullptr) return false;
  long min = 0, max = 0;
  if (fader == Fader::Speaker) {
    if (snd_mixer_selem_get_playback_volume_range(e, &min, &max) < 0) return false;
    // The value is counted up from min and capped at max, then set on every channel: with a range
    // of 0..87, a value of 100 sets 87.
    const long v = std::min<long>(min + static_cast<long>(value), max);
    return snd_mixer_selem_set_playback_volume_all(e, v) >= 0;
  }
  if (snd_mixer_selem_get_capture_volume_range(e, &min, &max) < 0) return false;
  const long v = std::min<long>(min + static_cast<long>(value), max);
  return snd_mixer_selem_set_capture_volume_all(e, v) >= 0;
}

}  // namespace olvmixer
