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

// Sees whether the playing thread waits for the clock (the player lets this class look inside).
class VMPlayerProbe {
 public:
  static bool Quiet(const VMPlayer& p) {
    return (!p.DrawThread || p.DrawThread->quiet()) && (!p.VideoThread || p.VideoThread->quiet());
  }
};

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
  const uint64_t before = ResidentBytes();
  int ends = 0;
  uint32_t played = 0;
  {
    VMPlayer player(nullptr, clock);
    player.resize(640, 480);
    player.SetFormat(640, 480);
    player.OnPlayEnd = [&](QObject*) { ++ends; };
    if (player.OpenFile(data.message, false, data.headerOffset) != 0 || player.Init(&player) != 1) return 1;
    player.Play();
    const auto quiet = [&] {
      while (!VMPlayerProbe::Quiet(player)) std::this_thread::yield();
    };
    while (ends == 0 && played < 400000) {
      clock.advance(1);
      ++played;
      quiet();
      card.settle();
      QCoreApplication::sendPostedEvents();
      quiet();
    }
  }
  waveio::setSoundCard(nullptr);
  const uint64_t peak = PeakResidentBytes();
  const double mb = 1e6;
  std::printf("bench_player_memory: %d pictures 640x480, message %.1f MB, played %.1f s of clock (%s)\n",
              data.pictures, data.messageBytes / mb, played / 1000.0, ends ? "to its end" : "NOT to its end");
  std::printf("  resident before loading %.1f MB, peak while playing %.1f MB (%.1f MB above)\n", before / mb,
              peak / mb, (peak - before) / mb);
  std::printf("  peak / file size: %.2f; limit 2 x file + 20 MB = %.1f MB: %s\n",
              static_cast<double>(peak) / static_cast<double>(data.messageBytes),
              (2.0 * data.messageBytes + 20 * mb) / mb, peak < 2 * data.messageBytes + 20 * mb ? "met" : "NOT met");
  return 0;
}
