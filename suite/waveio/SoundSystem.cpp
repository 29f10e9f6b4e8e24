/*
 * Keeps the process-wide sound card choice behind one mutex: a card set with setSoundCard() wins,
 * and otherwise the first call of soundCard() builds the built-in card or the ALSA card and keeps
 * it for every later call.
 */
#include "waveio/SoundSystem.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/DeviceSetting.h"
#include "waveio/AlsaSoundCard.h"
#include "waveio/VirtualSoundCard.h"

namespace waveio {
namespace {

struct Choice {
  std::mutex mutex;
  SoundCard* injected = nullptr;
  std::unique_ptr<SoundCard> automatic;
};

Choice& choice() {
  static Choice c;
  return c;
}

bool builtinForced() { return platform::CurrentDeviceSetting().builtinOnly; }

}  // namespace

bool builtinSoundChosen() {
  if (builtinForced()) return true;
  // A temporary ALSA card is built here only to probe whether playback opens, so each call probes
  // again.
  return !AlsaSoundCard().available();
}

SoundCard& soundCard() {
  Choice& c = choice();
  std::lock_guard lock(c.mutex);
  if (c.injected != nullptr) return *c.injected;
  // The automatic card is built once; putting an injected card in place and then nullptr returns
  // to that same card.
  if (!c.automatic) {
    if (builtinSoundChosen()) {
      c.automatic = std::make_unique<VirtualSoundCard>(platform::systemClock());
    } else {
      c.automatic = std::make_unique<AlsaSoundCard>();
    }
  }
  return *c.automatic;
}

void setSoundCard(SoundCard* card) {
  Choice& c = choice();
  std::lock_guard lock(c.mutex);
  c.injected = card;
}

}  // namespace waveio
