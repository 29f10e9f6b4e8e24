/*
 * Drives the mixer library for one component: Open hands the library the message window, whose
 * change notification rereads the microphone and speaker volumes and raises their events, and two
 * timers poll the input and output levels while monitoring is on. Volume setters write through
 * only while open, and the level events stay silent while closed even if a timer runs.
 */
#include "audio/mixer/TMixer.h"

namespace audio {

TMixer::TMixer(QWidget* owner, outside::MixerLibrary& library, platform::Clock& clock)
    : QWidget(owner), library_(library) {
  // Both timers start stopped at 1000 ms, the same as monitorInterval_, and are started only by
  // the monitor setters.
  WaveInTimer = clock.createTimer();
  WaveInTimer->setInterval(1000);
  WaveInTimer->setEnabled(false);
  WaveInTimer->onTimer = [this] { RaiseWaveInVolumeChanged(this); };
  WaveOutTimer = clock.createTimer();
  WaveOutTimer->setInterval(1000);
  WaveOutTimer->setEnabled(false);
  WaveOutTimer->onTimer = [this] { RaiseWaveOutVolumeChanged(this); };
  window_.map().on(MM_MIXM_CONTROL_CHANGE, [this](platform::Message& m) { MMMixControlChange(m); });
}

TMixer::~TMixer() {
  WaveInTimer.reset();
  WaveOutTimer.reset();
  if (mixerOpened_) library_.MixerClose();
}

bool TMixer::Open() {
  if (mixerOpened_) return false;
  // An exception from the library counts as a failed open.
  try {
    mixerOpened_ = library_.MixerOpen(&window_) != 0;
  } catch (...) {
    mixerOpened_ = false;
  }
  if (mixerOpened_) {
    // Ranges are read once per open and keep their values after Close.
    faderRangeSpeaker_ = largestValue(kSpeaker);
    faderRangeMic_ = largestValue(kMic);
    meterRangeWaveIn_ = largestValue(kWaveIn);
    meterRangeWaveOut_ = largestValue(kWaveOut);
    // Current volumes are read only when a handler is assigned; otherwise the cached values stay
    // as they were.
    if (OnMicVolumeChanged) {
      micVolume_ = library_.MixerGetValue(kMic);
      OnMicVolumeChanged(this, static_cast<long>(micVolume_));
    }
    if (OnSpeakerVolumeChanged) {
      speakerVolume_ = library_.MixerGetValue(kSpeaker);
      OnSpeakerVolumeChanged(this, static_cast<long>(speakerVolume_));
    }
  }
  return mixerOpened_;
}

// A control without steps (a card with no capture control, say) has largest value 0, not 2^32 - 1.
uint32_t TMixer::largestValue(uint32_t id) {
  const uint32_t steps = library_.MixerGetRange(id);
  return steps > 0 ? steps - 1 : 0;
}

void TMixer::Close() {
  if (!mixerOpened_) return;
  library_.MixerClose();
  mixerOpened_ = false;
}

void TMixer::SetMicVolume(unsigned long v) {
  // Nothing is written while closed or when the value equals the cached one; the cache changes
  // only after the write.
  if (!mixerOpened_ || v == micVolume_) return;
  library_.MixerSetValue(kMic, static_cast<uint32_t>(v));
  micVolume_ = static_cast<uint32_t>(v);
}

void TMixer::SetSpeakerVolume(unsigned long v) {
  if (!mixerOpened_ || v == speakerVolume_) return;
  library_.MixerSetValue(kSpeaker, static_cast<uint32_t>(v));
  speakerVolume_ = static_cast<uint32_t>(v);
}

void TMixer::SetMonitorWaveIn(bool on) {
  if (on == monitorWaveIn_) return;
  monitorWaveIn_ = on;
  WaveInTimer->setEnabled(on);
}

void TMixer::SetMonitorWaveOut(bool on) {
  if (on == monitorWaveOut_) return;
  monitorWaveOut_ = on;
  WaveOutTimer->setEnabled(on);
}

// The interval goes to both timers whether monitoring is on or not.
void TMixer::SetMonitorInterval(uint32_t ms) {
  if (ms == monitorInterval_) return;
  WaveInTimer->setInterval(ms);
  WaveOutTimer->setInterval(ms);
  monitorInterval_ = ms;
}

void TMixer::RaiseWaveInVolumeChanged(QObject*) {
  if (mixerOpened_ && OnWaveInVolumeChanged)
    OnWaveInVolumeChanged(this, static_cast<long>(library_.MixerGetValue(kWaveIn)));
}

void TMixer::RaiseWaveOutVolumeChanged(QObject*) {
  if (mixerOpened_ && OnWaveOutVolumeChanged)
    OnWaveOutVolumeChanged(this, static_cast<long>(library_.MixerGetValue(kWaveOut)));
}

// The message contents are not used; both volumes are reread.
void TMixer::MMMixControlChange(platform::Message&) {
  if (!mixerOpened_) return;
  if (OnMicVolumeChanged) {
    micVolume_ = library_.MixerGetValue(kMic);
    OnMicVolumeChanged(this, static_cast<long>(micVolume_));
  }
  if (OnSpeakerVolumeChanged) {
    speakerVolume_ = library_.MixerGetValue(kSpeaker);
    OnSpeakerVolumeChanged(this, static_cast<long>(speakerVolume_));
  }
}

}  // namespace audio
