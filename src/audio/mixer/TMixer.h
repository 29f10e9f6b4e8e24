// The mixer component: the sound card's microphone and speaker volumes and the input and output
// levels through the mixer library. It keeps a message window for the library's change
// notification (0x3D1) and two timers that poll the levels while monitoring is on.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

#include "outside/MixerLibrary.h"
#include "platform/Clock.h"
#include "platform/Message.h"
#include "platform/MessageWindow.h"

namespace audio {

class TMixer : public QWidget {
  Q_OBJECT
 public:
  // The library's control ids and change notification, by the names the component uses.
  static constexpr uint32_t kSpeaker = olvmixer::kSpeakerVolume;
  static constexpr uint32_t kMic = olvmixer::kMicVolume;
  static constexpr uint32_t kWaveIn = olvmixer::kInputLevel;
  static constexpr uint32_t kWaveOut = olvmixer::kOutputLevel;
  static constexpr uint32_t MM_MIXM_CONTROL_CHANGE = olvmixer::MM_MIXM_CONTROL_CHANGE;

  using VolumeEvent = std::function<void(QObject* Sender, long Value)>;

  explicit TMixer(QWidget* owner = nullptr,
                  outside::MixerLibrary& library = outside::olvMixerLibrary(),
                  platform::Clock& clock = platform::systemClock());
  ~TMixer() override;

  // Opens the library with this component's window; false when already open (nothing done) or
  // when the library does not open.
  bool Open();
  void Close();

  uint32_t FaderRange_SPEAKER() const { return faderRangeSpeaker_; }
  uint32_t FaderRange_MIC() const { return faderRangeMic_; }
  uint32_t MeterRange_WAVE_IN() const { return meterRangeWaveIn_; }
  uint32_t MeterRange_WAVE_OUT() const { return meterRangeWaveOut_; }
  bool MixerOpened() const { return mixerOpened_; }
  bool MonitorWaveOut() const { return monitorWaveOut_; }
  bool MonitorWaveIn() const { return monitorWaveIn_; }
  uint32_t MonitorInterval() const { return monitorInterval_; }
  uint32_t MicVolume() const { return micVolume_; }
  uint32_t SpeakerVolume() const { return speakerVolume_; }

  void SetMonitorWaveOut(bool on);
  void SetMonitorWaveIn(bool on);
  void SetMonitorInterval(uint32_t ms);
  void SetMicVolume(unsigned long v);
  void SetSpeakerVolume(unsigned long v);

  // The window the library notifies.
  platform::WindowHandle window() { return &window_; }

  VolumeEvent OnMicVolumeChanged;
  VolumeEvent OnSpeakerVolumeChanged;
  VolumeEvent OnWaveInVolumeChanged;
  VolumeEvent OnWaveOutVolumeChanged;

 private:
  void RaiseWaveInVolumeChanged(QObject* Sender);
  void RaiseWaveOutVolumeChanged(QObject* Sender);
  void MMMixControlChange(platform::Message& message);
  uint32_t largestValue(uint32_t id);

  outside::MixerLibrary& library_;
  platform::MessageWindow window_;
  std::unique_ptr<platform::Timer> WaveOutTimer;  // polls the output level
  std::unique_ptr<platform::Timer> WaveInTimer;   // polls the input level
  uint32_t faderRangeSpeaker_ = 0;                // largest speaker value
  uint32_t faderRangeMic_ = 0;                    // largest microphone value
  uint32_t meterRangeWaveIn_ = 0;                 // largest input level
  uint32_t meterRangeWaveOut_ = 0;                // largest output level
  bool mixerOpened_ = false;
  bool monitorWaveOut_ = false;
  bool monitorWaveIn_ = false;
  uint32_t monitorInterval_ = 1000;  // ms
  uint32_t micVolume_ = 0;
  uint32_t speakerVolume_ = 0;
};

}  // namespace audio
