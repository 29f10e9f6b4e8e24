// The panel's recording controls: live video and sound on and off, record, stop, pause, the
// quality and frame-rate sliders and the reports of the capture component.
#include <QLabel>

#include "app/vmailmain.h"
#include "capture/capvideo/TCapVideo.h"
#include "controls/TSlider.h"

namespace app {

void TSKYVANE::TransparentButton_VideoClick(QObject*) {}  // not built yet

void TSKYVANE::TransparentButton_AudioClick(QObject*) {}  // not built yet

void TSKYVANE::TransparentButton_RecordClick(QObject*) {}  // not built yet

void TSKYVANE::TransparentButton_StopClick(QObject*) {
  if (transport.Recording) StopRecording();
  else if (transport.Playing) StopPlayback();
  Label_FileSize->show();
}

void TSKYVANE::StopRecording() {}  // not built yet

void TSKYVANE::TransparentButton_Video_dClick(QObject*) {}  // the disabled look does nothing

void TSKYVANE::TransparentButton_Audio_dClick(QObject*) {}  // the disabled look does nothing

void TSKYVANE::Slider_QualityValueChange(QObject*) {
  transport.CompressionQuality = Slider_Quality->Value();
  CapVideo1->Quality(static_cast<uint32_t>(Slider_Quality->Value()));
}

void TSKYVANE::Slider_FrameRateValueChange(QObject*) {
  Label_FrameRate->setText(QString::number(Slider_FrameRate->Value()));
}

void TSKYVANE::RecordExeClick(QObject*) {}  // not built yet

void TSKYVANE::RecordAviClick(QObject*) {}  // not built yet

void TSKYVANE::Timer1Timer(QObject*) {
  if (transport.Playing) UpdatePlaybackClock();
  else UpdateRecordingClock();
}

void TSKYVANE::UpdateRecordingClock() {}  // not built yet

void TSKYVANE::AudeoRecorder1Error(QObject*) {}  // not built yet

void TSKYVANE::AudeoRecorder1CurrentSize(QObject*, uint32_t) {}  // not built yet

void TSKYVANE::Mixer1WaveInVolumeChanged(QObject*, long) {}  // not built yet

void TSKYVANE::CapVideo1CompressBegin(QObject*, uintptr_t, uintptr_t) {}  // not built yet

void TSKYVANE::CapVideo1Compress(QObject*, uintptr_t, uintptr_t) {}  // not built yet

void TSKYVANE::CapVideo1CompressEnd(QObject*) {}  // not built yet

void TSKYVANE::CapVideo1VideoFormatChanged(QObject*) {}  // not built yet

void TSKYVANE::CapVideo1VideoFormatError(QObject*) {}  // not built yet

void TSKYVANE::CapVideo1FormatNotChange(QObject*) {}  // not built yet

void TSKYVANE::CapVideo1RecordFail(QObject*) {}  // not built yet

}  // namespace app
