// Peak resident size while playing a 5-minute 640x480 message to its end (virtual sound card on
// a manual clock, so the 5 minutes pass as fast as the pictures decode), against the message's
// file size. Target: below 2 x the file size + 20 MB.
#include <QApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "BenchMessage.h"
#include "platform/ManualClock.h"
#include "platform/ScriptedInteraction.h"
#include "player/vmPlayer.h"
#include "waveio/SoundSystem.h"
#include "waveio/VirtualSoundCard.h"

namespace player {

// Sees whether the playing thread waits for the clock (the player lets this class look inside).
class VMPlayerProbe {
 public:
  static bool Quiet(const VMPlayer& p) {
    return (!p.DrawThread || p.DrawThread->quiet()) && (!p.VideoThread || p.VideoThread->quiet());
  }
};

}  // namespace player

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  QTemporaryDir dir;
  BenchMessage data;
  if (!dir.isValid() || !MakeBenchMessage(dir.path(), 300, data)) return 1;
  platform::ManualClock clock;
  waveio::VirtualSoundCard card(clock);
  waveio::setSoundCard(&card);
  platform::ScriptedInteraction user;
  user.install();
  // Making the data above took memory of its own; the peak counts from here.
  ResetPeakResident();
  const uint64_t before = ResidentBytes();
  int ends = 0;
  uint32_t played = 0;
  {
    player::VMPlayer player(nullptr, clock);
    player.resize(640, 480);
    player.SetFormat(640, 480);
    player.OnPlayEnd = [&](QObject*) { ++ends; };
    if (player.OpenFile(data.message, false, data.headerOffset) != 0) return 1;
    const uint64_t loaded = ResidentBytes();
    if (player.Init(&player) != 1) return 1;
    const uint64_t prepared = ResidentBytes();
    std::printf("  resident: before %.1f MB, after OpenFile %.1f MB, after Init %.1f MB\n",
                before / 1e6, loaded / 1e6, prepared / 1e6);
    player.Play();
    const auto quiet = [&] {
      while (!player::VMPlayerProbe::Quiet(player)) std::this_thread::yield();
    };
    while (ends == 0 && played < 400000) {
      clock.advance(1);
      ++played;
      quiet();
      card.settle();
      QCoreApplication::sendPostedEvents();
      quiet();
      if (played % 30000 == 0)
        std::printf("  at %3u s of clock: resident %.1f MB\n", played / 1000,
                    ResidentBytes() / 1e6);
    }
  }
  waveio::setSoundCard(nullptr);
  const uint64_t peak = PeakResidentBytes();
  const double mb = 1e6;
  std::printf(
      "bench_player_memory: %d pictures 640x480, message %.1f MB, played %.1f s of clock (%s)\n",
      data.pictures, data.messageBytes / mb, played / 1000.0,
      ends ? "to its end" : "NOT to its end");
  std::printf("  resident before loading %.1f MB, peak while playing %.1f MB (%.1f MB above)\n",
              before / mb, peak / mb, (peak - before) / mb);
  // The process's own size before loading (Qt and the libraries) is not the player's.
  const uint64_t used = peak - before;
  const double limit = 2.0 * static_cast<double>(data.messageBytes) + 20 * mb;
  std::printf(
      "  player's peak / file size: %.2f; limit 2 x file + 20 MB = %.1f MB: %s (whole process: "
      "%s)\n",
      static_cast<double>(used) / static_cast<double>(data.messageBytes), limit / mb,
      static_cast<double>(used) < limit ? "met" : "NOT met",
      static_cast<double>(peak) < limit ? "met" : "not met");
  return 0;
}
