// Feeds the message player arbitrary bytes after a marker: the header area starts right after
// "VDIM", so every header field, offset, length, format block and frame record comes from the
// fuzzer. A message the reader accepts is prepared for playing (frame table, load pass, first
// picture, sound set-up on the built-in card) and dropped again.
#include <QApplication>

#include <cstdint>
#include <cstdlib>

#include "platform/ScriptedInteraction.h"
#include "player/vmPlayer.h"

namespace {

QApplication* application = nullptr;
platform::ScriptedInteraction* user = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("CORVANA_DEVICES", "builtin", 1);
  application = new QApplication(*argc, *argv);
  user = new platform::ScriptedInteraction;  // a box ("Wave Device open failed") is answered OK
  user->install();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QByteArray message("VDIM", 4);
  message.append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  player::VMPlayer player;
  const int read = player.AnalysisFileNew(message, 4);
  if (read != 0 && read != 1 && read != -1 && read != -3) std::abort();
  if (read == 0) {
    const int prepared = player.Init(&player);
    if (prepared != 1 && prepared != -2) std::abort();
    if (prepared == 1 && (player.FrameCount <= 0 || player.VideoFrameIndex() != 0)) std::abort();
    if (prepared == 1 && player.FrameCount > 1) player.SetVideoFrameIndex(player.FrameCount - 1);
  }
  // The same bytes through the reader with the class check.
  player::VMPlayer checked;
  checked.SetFormat(176, 144);
  const int code = checked.AnalysisFile(message, 4);
  if (code < -4 || code > 1 || code == 0) std::abort();
  user->clearRecords();
  platform::ProcessPostedMessages();
  return 0;
}
