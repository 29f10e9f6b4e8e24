// The player on the real clock with the virtual sound card, where its playing thread runs freely
// beside the UI thread: Stop, Pause, seeks and reloading racing the thread. Each test is bounded
// to a few seconds of real time.
#include "PlayerTestKit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <thread>

#include "waveio/SoundSystem.h"

namespace {

// A player on the system clock and the virtual card; the UI thread's events run in RunFor.
class RealRig {
 public:
  RealRig() {
    waveio::setSoundCard(&card);
    user.install();
    player = std::make_unique<VMPlayer>(nullptr);
    player->resize(176, 144);
    player->OnPlayEnd = [this](QObject*) {
      ++playEnds;
      if (stopping || stopped) ++lateEvents;
    };
    player->OnUpdatePos = [this](QObject*) {
      ++updates;
      if (stopping || stopped) ++lateEvents;
    };
  }
  ~RealRig() {
    player.reset();
    QCoreApplication::sendPostedEvents();
    waveio::setSoundCard(nullptr);
  }

  // Runs the UI thread's events for `ms` milliseconds of real time, or until `done`. True when
  // `done` came true.
  bool RunFor(int ms, const std::function<bool()>& done = {}) {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
      if (done && done()) return true;
      if (timer.elapsed() >= ms) return false;
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  }

  // Loads `parts` and prepares it on the player itself.
  bool Load(const MessageParts& parts) {
    player->SetFormat(176, 144);
    stopped = false;
    return player->AnalysisFile(BuildMessage(parts), kHeaderOffset) == 1 &&
           player->Init(player.get()) == 1;
  }

  // Stop, with every event raised while it runs or after it counted as late.
  void Stop() {
    stopping = true;
    player->Stop();
    stopping = false;
    stopped = true;
  }

  waveio::VirtualSoundCard card{platform::systemClock()};
  platform::ScriptedInteraction user;
  std::unique_ptr<VMPlayer> player;
  std::atomic<int> playEnds{0}, updates{0}, lateEvents{0};
  std::atomic<bool> stopping{false}, stopped{false};
};

MessageParts FivePicturesOneSecond(bool sound) {
  MessageParts parts;
  parts.video = CyclingRecords(5);          // 0 .. 266 ms
  if (sound) parts.audio = GsmBytes(2275);  // 17 buffers, 987 ms
  return parts;
}

// Waits (bounded) on the playing thread until the UI thread has started ending the playback.
void WaitForNextGeneration(const VMPlayer& player, uint32_t generation) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (VMPlayerProbe::Generation(player) == generation &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
}

// Many short runs with sound, at random moments: play, pause, seek to an earlier or later
// picture, play on, stop. After every seek the pictures must go on; nothing may be raised during
// or after Stop, and Stop must not move the pictures on by sound it throws away.
TEST(PlayerRealClock, ManyShortRunsOfPlayPauseSeekStop) {
  RealRig rig;
  std::mt19937 random(20261213);
  std::atomic<uint32_t> stopClock{0};
  std::atomic<int> movedDuringStop{0};
  VMPlayerProbe::WatchFrames(*rig.player, [&](const VMPlayerProbe::Shown& s) {
    if (rig.stopping && s.clockTime > stopClock) ++movedDuringStop;
  });
  QElapsedTimer total;
  total.start();
  int runs = 0, frozen = 0;
  while (total.elapsed() < 4000 && runs < 40) {
    ++runs;
    SCOPED_TRACE(testing::Message() << "run " << runs);
    ASSERT_TRUE(rig.Load(FivePicturesOneSecond(true)));
    const int endsBefore = rig.playEnds;
    ASSERT_TRUE(rig.player->Play());
    rig.RunFor(std::uniform_int_distribution<int>(50, 600)(random));
    if (rig.playEnds > endsBefore) continue;  // a slow run reached the end: nothing to seek in
    rig.player->Pause();
    const int target = std::uniform_int_distribution<int>(0, 3)(random);
    rig.player->SetVideoFrameIndex(target);
    ASSERT_TRUE(rig.player->Play());
    // Later pictures follow the restarted sound (a frozen picture never moves again, so the
    // generous bound only matters on a busy machine).
    if (!rig.RunFor(1500, [&] { return rig.player->VideoFrameIndex() > target; })) ++frozen;
    rig.RunFor(std::uniform_int_distribution<int>(0, 60)(random));
    stopClock = static_cast<uint32_t>(VMPlayerProbe::BlocksDone(*rig.player) * _dSecPerHdr.load());
    rig.Stop();
    rig.RunFor(20);
  }
  EXPECT_EQ(frozen, 0) << "of " << runs << " runs, pictures stopped after a seek";
  EXPECT_EQ(rig.lateEvents.load(), 0) << "events raised during or after Stop";
  EXPECT_EQ(movedDuringStop.load(), 0) << "pictures shown during Stop for sound after it began";
  EXPECT_GT(runs, 5);
}

// The drawing or video thread is caught between picking a picture and announcing it when Stop
// begins: its announcement belongs to the playback Stop ends and must not be raised.
TEST(PlayerRealClock, AnnouncementCaughtByStopIsDropped) {
  for (bool sound : {true, false}) {
    SCOPED_TRACE(sound ? "with sound" : "video only");
    RealRig rig;
    std::atomic<bool> armed{false}, inside{false};
    uint32_t generation = 0;
    VMPlayerProbe::WatchFrames(*rig.player, [&](const VMPlayerProbe::Shown&) {
      if (!armed.exchange(false)) return;
      inside = true;
      WaitForNextGeneration(*rig.player, generation);
    });
    ASSERT_TRUE(rig.Load(FivePicturesOneSecond(sound)));
    generation = VMPlayerProbe::Generation(*rig.player);
    armed = true;
    ASSERT_TRUE(rig.player->Play());
    ASSERT_TRUE(rig.RunFor(2000, [&] { return inside.load(); }));
    QCoreApplication::sendPostedEvents();
    rig.Stop();
    rig.RunFor(50);
    EXPECT_EQ(rig.lateEvents.load(), 0);
    EXPECT_EQ(rig.playEnds.load(), 0);
  }
}

// Reading another message while the thread plays the current one: the thread must never see the
// new message's picture size, origin or class while it still draws the old one.
TEST(PlayerRealClock, ReadingAnotherMessageEndsThePlaybackBeforeChangingWhatItDraws) {
  struct Case {
    const char* name;
    bool newReader;
    uint16_t width, height;
  };
  const Case cases[] = {{"with the class check", false, 160, 120},
                        {"deriving the class", true, 352, 288}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RealRig rig;
    std::atomic<bool> armed{false}, inside{false};
    uint32_t generation = 0;
    struct Seen {
      int pictureWidth, pictureHeight, drawX, drawY, classWidth, classHeight;
    };
    std::vector<Seen> seen;
    VMPlayerProbe::WatchFrames(*rig.player, [&](const VMPlayerProbe::Shown&) {
      if (!armed.exchange(false)) return;
      inside = true;
      WaitForNextGeneration(*rig.player, generation);
      const VMPlayer& p = *rig.player;
      seen.push_back({VMPlayerProbe::PictureWidth(p), VMPlayerProbe::PictureHeight(p),
                      VMPlayerProbe::DrawX(p), VMPlayerProbe::DrawY(p),
                      VMPlayerProbe::ClassWidth(p), VMPlayerProbe::ClassHeight(p)});
    });
    ASSERT_TRUE(rig.Load(FivePicturesOneSecond(true)));
    generation = VMPlayerProbe::Generation(*rig.player);
    armed = true;
    ASSERT_TRUE(rig.player->Play());
    ASSERT_TRUE(rig.RunFor(2000, [&] { return inside.load(); }));
    MessageParts other = FivePicturesOneSecond(true);
    other.width = c.width;
    other.height = c.height;
    const QByteArray message = BuildMessage(other);
    const int result = c.newReader ? rig.player->AnalysisFileNew(message, kHeaderOffset)
                                   : rig.player->AnalysisFile(message, kHeaderOffset);
    EXPECT_EQ(result, c.newReader ? 0 : 1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].pictureWidth, 176);
    EXPECT_EQ(seen[0].pictureHeight, 144);
    EXPECT_EQ(seen[0].drawX, 0);
    EXPECT_EQ(seen[0].drawY, 0);
    EXPECT_EQ(seen[0].classWidth, 176);
    EXPECT_EQ(seen[0].classHeight, 144);
    // The new message is in place once the call returns.
    EXPECT_EQ(VMPlayerProbe::PictureWidth(*rig.player), c.width);
    EXPECT_FALSE(VMPlayerProbe::HasDrawThread(*rig.player));
  }
}

}  // namespace
