// Loading a 5-minute 640x480 message (15 pictures/s): OpenFile + AnalysisFile + Init until the
// first picture is decoded, against the ffmpeg command line decoding the same stream fully.
// The load pass reads picture headers only, so the target is below 5% of the full decode.
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "BenchMessage.h"
#include "player/vmPlayer.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("CORVANA_DEVICES", "builtin", 1);
  QApplication app(argc, argv);
  QTemporaryDir dir;
  BenchMessage data;
  if (!dir.isValid() || !MakeBenchMessage(dir.path(), 300, data)) return 1;
  std::printf("bench_player_load: %d pictures 640x480, message %.1f MB\n", data.pictures,
              data.messageBytes / 1e6);

  double ours = 1e9;
  for (int run = 0; run < 3; ++run) {
    player::VMPlayer player;
    player.resize(640, 480);
    player.SetFormat(640, 480);
    QElapsedTimer timer;
    timer.start();
    if (player.OpenFile(data.message, false, data.headerOffset) != 0 || player.Init(&player) != 1) {
      std::fprintf(stderr, "the player refused the message\n");
      return 1;
    }
    ours = std::min(ours, timer.nsecsElapsed() / 1e9);
    if (player.FrameCount != data.pictures)
      std::printf("  (frame table has %d frames!)\n", player.FrameCount);
  }
  double peer = 1e9;
  for (int run = 0; run < 2; ++run) {
    QElapsedTimer timer;
    timer.start();
    if (RunProgram("ffmpeg", {"-nostdin", "-v", "error", "-f", "h263", "-i", data.stream, "-f",
                              "null", "-"}) != 0)
      return 1;
    peer = std::min(peer, timer.nsecsElapsed() / 1e9);
  }
  std::printf("  %-46s %8.3f s\n  %-46s %8.3f s\n  ratio ours/peer: %.4f (target below 0.05)\n",
              "OpenFile + AnalysisFile + Init (first picture)", ours,
              "ffmpeg -i stream.h263 -f null - (full decode)", peer, ours / peer);
  return 0;
}
