/*
 * Installs the rig's camera source and sound card as the global devices and removes them in the
 * destructor, so the rig must outlive every recording that uses them. RecordUntil drives time:
 * after each 10 ms clock step the card settles, then three rounds of posted messages and Qt events
 * run.
 */
#include "support/RecordingRig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSize>

#include "ovvideo/DeviceSource.h"
#include "platform/MessageWindow.h"
#include "waveio/SoundSystem.h"

namespace benchsupport {

// devices and card take clock, which is declared before them and so is built first.
RecordingRig::RecordingRig(int grain) : devices(clock, QSize(640, 480), grain), card(clock) {
  ovvideo::setDeviceSource(&devices);
  waveio::setSoundCard(&card);
  user.install();
}

RecordingRig::~RecordingRig() {
  ovvideo::setDeviceSource(nullptr);
  waveio::setSoundCard(nullptr);
}

bool RecordingRig::PrepareProgramFolder(const QString& program, const QByteArray& settings) {
  for (const char* folder : {"Data/Video", "Data/Audio", "Data/Snapshot"})
    if (!QDir().mkpath(program + folder)) return false;
  // The message stub comes from the build's panel folder. QFile::copy does not overwrite an
  // existing file, so a folder prepared twice fails here.
  if (!QFile::copy(QStringLiteral(CORVANA_PANEL_DIR) + "/_VExtract.exe", program + "_VExtract.exe"))
    return false;
  QFile ini(program + "Skyvane.INI");
  // Succeeds only when every byte of the settings was written.
  return ini.open(QIODevice::WriteOnly) && ini.write(settings) == settings.size();
}

void RecordingRig::Settle() {
  for (int i = 0; i < 3; ++i) {
    platform::ProcessPostedMessages();
    QCoreApplication::processEvents();
  }
}

void RecordingRig::RecordUntil(const std::function<bool(uint32_t)>& enough) {
  // enough is checked before each step, so when it holds at 0 the clock never moves. Otherwise
  // elapsed is the number of ms advanced so far.
  for (uint32_t elapsed = 0; !enough(elapsed); elapsed += 10) {
    clock.advance(10);
    card.settle();
    Settle();
  }
}

}  // namespace benchsupport
