// The panel's still pictures and the companion buttons beside them.
#include "app/vmailmain.h"

namespace app {

void TSKYVANE::TransparentButton_SnapClick(QObject*) {}  // not built yet

void TSKYVANE::CapVideo1Snapshot(QObject*) {}  // not built yet

void TSKYVANE::PlaySoundFile(const QString&) {}  // not built yet

void TSKYVANE::TransparentButton_CardMakerClick(QObject*) {}  // not built yet

void TSKYVANE::TransparentButton_AlbumClick(QObject*) {}  // not built yet

}  // namespace app
