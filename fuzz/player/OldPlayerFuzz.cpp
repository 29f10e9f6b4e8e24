// Feeds the older player arbitrary bytes after a marker: the header area starts right after
// "VDIM", so the picture size, offsets, lengths, version and frame records all come from the
// fuzzer. An accepted message is prepared (frame table in the version's layout, first picture)
// and every frame is then shown as the wave player's reports would show it. The wave player is
// a window of this process (its program only sleeps), so no sound plays.
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

#include "platform/MessageWindow.h"
#include "platform/RuntimeFolder.h"
#include "platform/WindowRegistry.h"
#include "player/old/MyPlayer.h"
#include "wp/WavePlayerProtocol.h"

namespace {

using player::MyPlayer;

QApplication* application = nullptr;
QTemporaryDir* folder = nullptr;
platform::MessageWindow* wavePlayer = nullptr;
MyPlayer* oldPlayer = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("CORVANA_DEVICES", "builtin", 1);
  application = new QApplication(*argc, *argv);
  folder = new QTemporaryDir;
  platform::SetRuntimeFolder(folder->filePath(QStringLiteral("windows")));
  QFile script(folder->filePath(QString::fromLatin1(wp::kProgramName)));
  if (!script.open(QIODevice::WriteOnly) || script.write("#!/bin/sh\nexec sleep 3600\n") < 0)
    std::abort();
  script.close();
  script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  wavePlayer = new platform::MessageWindow;
  if (!platform::RegisterWindow(wavePlayer, QStringLiteral("TWavePlayer"),
                                QString::fromLatin1(wp::kWindowTitle)))
    std::abort();
  oldPlayer = new MyPlayer(nullptr, platform::systemClock(), folder->path());
  oldPlayer->resize(176, 144);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QByteArray message("VDIM", 4);
  message.append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  // The Small class checks the size; an unusual class accepts every picture.
  for (const int width : {176, 999}) {
    oldPlayer->SetFormat(width, width == 176 ? 144 : 999);
    const int read = oldPlayer->AnalysisFile(message, 4);
    if (read != 1 && read != -1 && read != -2 && read != -3) std::abort();
    if (read != 1) continue;
    const int prepared = oldPlayer->Init(oldPlayer);
    if (prepared != 0 && prepared != -2) std::abort();
    if (prepared != 0) continue;
    if (oldPlayer->frameCount() <= 0 || oldPlayer->FrameIndexNow() != 0) std::abort();
    // Each report shows at most one frame more; the last one ends the playback.
    for (int k = 1; k < oldPlayer->frameCount(); ++k) oldPlayer->SyncVideoFrame(0xFFFFFFFFu);
    if (oldPlayer->FrameIndexNow() != oldPlayer->frameCount() - 1) std::abort();
  }
  platform::ProcessPostedMessages();
  QCoreApplication::sendPostedEvents();
  return 0;
}
