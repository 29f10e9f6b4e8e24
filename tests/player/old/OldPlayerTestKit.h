// Helpers for the older player's tests: a private window registry for the run, a stand-in wave
// player window that records what it is sent, a program folder whose _wp.exe only sleeps, a
// look inside the player, a rig that plays on a manual clock, and the ffmpeg command line's
// decoding of H.263 pictures to compare pictures with.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ManualClock.h"
#include "platform/MessageWindow.h"
#include "platform/WindowRegistry.h"
#include "player/PlayerTestKit.h"
#include "player/old/MyPlayer.h"

namespace player {

// What the tests see of the player's inner state.
class MyPlayerProbe {
 public:
  static const std::vector<MyFrame>& Frames(const MyPlayer& p) { return p.Frames; }
  static uint32_t Version(const MyPlayer& p) { return p.Version; }
  static size_t VideoBytes(const MyPlayer& p) { return p.VideoData.size(); }
  static const uint8_t* VideoStart(const MyPlayer& p) { return p.VideoData.data(); }
  static size_t AudioBytes(const MyPlayer& p) { return p.AudioData.size(); }
  static const uint8_t* CurrentBits(const MyPlayer& p) { return p.CurrentBits.load(); }
  static bool HasThread(const MyPlayer& p) { return p.PlayThread != nullptr; }
  static bool Quiet(const MyPlayer& p) { return !p.PlayThread || p.PlayThread->quiet(); }
  static bool DrawDibOpen(const MyPlayer& p) { return p.DrawDib.isOpen(); }
  static bool HasDecoder(const MyPlayer& p) { return p.Decoder != nullptr; }
  // Draws the current picture on the player as a repaint would.
  static void Draw(MyPlayer& p) {
    std::lock_guard lock(p.work_);
    p.DrawCurrent(&p);
  }
};

// A stand-in for the wave player: a window titled "Wave-Player" in this process.
class FakeWavePlayer {
 public:
  FakeWavePlayer();
  ~FakeWavePlayer();
  void Unregister();

  // The player's report window, from the handle value of the last 0x4005.
  platform::RemoteWindow Reports() const;
  // Posts a report to the player and delivers it.
  void Report(uint32_t message, uintptr_t wParam) const;
  std::vector<uint32_t> Ids() const;  // every message id received, copy-data as 74

  platform::MessageWindow window;
  std::vector<platform::Message> received;
  std::vector<platform::CopyData> copies;
};

// Makes the player take `fake` for the window of the sleeping _wp.exe it starts (that program
// has none of its own): the stand-in counts as the window of the process Init started.
void TakeStandInAsStartedWavePlayer(MyPlayer& player, const FakeWavePlayer& fake);

// A program folder: with `sleeper`, _wp.exe is a script that only sleeps (its window is the
// test's FakeWavePlayer, or never comes); without, the folder is empty.
class ProgramFolder {
 public:
  explicit ProgramFolder(bool sleeper);
  QString path() const { return dir_.path() + u'/'; }

 private:
  QTemporaryDir dir_;
};

// True while process `pid` exists (a reaped child does not).
bool ProcessExists(pid_t pid);

// Moves a manual clock one millisecond at a time; after each step the playing thread has acted
// and posted messages are delivered.
class OldPlayRig {
 public:
  explicit OldPlayRig(bool withWavePlayerWindow = true);
  ~OldPlayRig();
  void Step(uint32_t ms);
  uint32_t StepUntil(const std::function<bool()>& done, uint32_t limitMs);
  void Deliver();
  // Loads the message in the 176x144 class and prepares it; false when either fails.
  bool Load(const MessageParts& parts);

  platform::ManualClock clock{1000};
  std::optional<FakeWavePlayer> fake;
  ProgramFolder folder{true};
  std::unique_ptr<MyPlayer> player;
  int playEnds = 0;
  bool endsOnUiThread = true;
};

// The pictures of an H.263 stream, split at its (byte-aligned) picture start codes.
std::vector<Bytes> SplitPictures(const Bytes& stream);
// The ffmpeg command line's decoding of the pictures (given one after the other as a stream).
std::vector<QImage> FfmpegDecode(const std::vector<Bytes>& pictures, int width, int height);
// Peak signal-to-noise ratio in dB of `part` of `image` against `reference` (same size).
double Psnr(const QImage& image, const QRect& part, const QImage& reference);

}  // namespace player
