// The panel's local playback controls: play, the position track bar, the player's reports.
#include "app/vmailmain.h"

namespace app {

void TSKYVANE::TransparentButton_PlayClick(QObject*) {}  // not built yet

void TSKYVANE::TransparentButton_PauseClick(QObject*) {}  // not built yet

void TSKYVANE::StopPlayback() {}  // not built yet

void TSKYVANE::UpdatePlaybackClock() {}  // not built yet

void TSKYVANE::MediaPlayer1Notify(QObject*) {}  // not built yet

void TSKYVANE::TrackBar1ValueChange(QObject*) {}  // not built yet

void TSKYVANE::TrackBar1MouseDown(QObject*) {}  // not built yet

void TSKYVANE::TrackBar1MouseUp(QObject*) {}  // not built yet

void TSKYVANE::myPlayeroldPlayEnd(QObject*) {}  // not built yet

void TSKYVANE::EndPlayback() {}  // not built yet

void TSKYVANE::AbortPlayback() {}  // not built yet

void TSKYVANE::myPlayerPlayEnd(QObject*) {}  // not built yet

void TSKYVANE::myPlayerUpdatePos(QObject*) {}  // not built yet


}  // namespace app
