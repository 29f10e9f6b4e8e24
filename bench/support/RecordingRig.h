// What a benchmark needs to record in the real panel: a program folder with the message stub and
// settings, and for the rig's life the manual clock, the grainy camera as the only device, the
// built-in sound card and a scripted user.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

#include "platform/ManualClock.h"
#include "platform/ScriptedInteraction.h"
#include "support/NoisyCamera.h"
#include "waveio/VirtualSoundCard.h"

namespace benchsupport {

class RecordingRig {
 public:
  // A 640x480 camera with grain of `grain` over every colour value.
  explicit RecordingRig(int grain);
  ~RecordingRig();
  RecordingRig(const RecordingRig&) = delete;
  RecordingRig& operator=(const RecordingRig&) = delete;

  // Makes `program` (ending in '/') with its Data folders, the build's message stub and a
  // Skyvane.INI holding `settings`; false when any of it cannot be written.
  static bool PrepareProgramFolder(const QString& program, const QByteArray& settings);
  // Lets the panel handle what is waiting: posted messages and events, three rounds.
  static void Settle();
  // Advances the clock 10 ms at a time, letting the card and the panel work after each step,
  // until `enough(elapsed ms)` holds.
  void RecordUntil(const std::function<bool(uint32_t)>& enough);

  platform::ManualClock clock{1000};
  NoisyDevices devices;
  waveio::VirtualSoundCard card;
  platform::ScriptedInteraction user;
};

}  // namespace benchsupport
