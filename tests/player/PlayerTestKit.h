// Helpers for the message player tests: messages assembled in memory from the committed test
// data (ffmpeg-made H.263 pictures, sox-made GSM sound), a look inside the player, and a rig
// that plays on the virtual sound card and a manual clock one millisecond at a time.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ManualClock.h"
#include "platform/ScriptedInteraction.h"
#include "player/vmPlayer.h"
#include "waveio/VirtualSoundCard.h"

using Bytes = std::vector<uint8_t>;

namespace player {

// What the tests see of the player's inner state.
class VMPlayerProbe {
 public:
  struct Shown {
    int frame;
    uint32_t clockTime;
    uint32_t tick;
    bool drawn;
  };
  static void WatchFrames(VMPlayer& p, std::function<void(const Shown&)> watch);
  static bool Quiet(const VMPlayer& p);
  static int BlocksDone(const VMPlayer& p) { return p.BlocksDone.load(); }
  static int AudioBlockCount(const VMPlayer& p) { return p.AudioBlockCount; }
  static int QueuedBuffers(const VMPlayer& p) { return p.QueuedBuffers; }
  static int NextBlock(const VMPlayer& p) { return p.NextBlock; }
  static bool AtStart(const VMPlayer& p) { return p.AtStart; }
  static bool AudioFailed(const VMPlayer& p) { return p.AudioFailed; }
  static bool HasAudio(const VMPlayer& p) { return p.HasAudio; }
  static bool SoundMode(const VMPlayer& p) { return p.SoundMode(); }
  static bool HasWaveOut(const VMPlayer& p) { return p.WaveOut != nullptr; }
  static waveio::HWAVEOUT WaveOut(const VMPlayer& p) { return p.WaveOut; }
  static waveio::WaveHeader* Header(const VMPlayer& p, int i) { return p.WaveHeaders[i].get(); }
  static int ClassWidth(const VMPlayer& p) { return p.ClassWidth; }
  static int ClassHeight(const VMPlayer& p) { return p.ClassHeight; }
  static int PictureWidth(const VMPlayer& p) { return p.PictureWidth; }
  static int PictureHeight(const VMPlayer& p) { return p.PictureHeight; }
  static int DrawX(const VMPlayer& p) { return p.DrawX; }
  static int DrawY(const VMPlayer& p) { return p.DrawY; }
  static uint32_t Version(const VMPlayer& p) { return p.Version; }
  static uint32_t LastFrameTime(const VMPlayer& p) { return p.LastFrameTime; }
  static uint32_t FormatBlockSize(const VMPlayer& p) { return p.FormatBlockSize; }
  static bool HasVideo(const VMPlayer& p) { return p.VideoData != nullptr; }
  static const uint8_t* VideoData(const VMPlayer& p) { return p.VideoData; }
  static bool HasAudioData(const VMPlayer& p) { return p.AudioData != nullptr; }
  static const std::vector<VMFrame>& Frames(const VMPlayer& p) { return p.Frames; }
  static const uint8_t* CurrentBits(const VMPlayer& p) { return p.CurrentBits.load(); }
  static size_t CurrentBitsSize(const VMPlayer& p) { return p.CurrentBitsSize; }
  static bool HasDrawThread(const VMPlayer& p) { return p.DrawThread != nullptr; }
  static bool HasVideoThread(const VMPlayer& p) { return p.VideoThread != nullptr; }
  static int SeekStartFrame(const VMPlayer& p) { return p.SeekStartFrame; }
  static void SetNoDraw(VMPlayer& p, bool on) { p.NoDraw = on; }
  static uint32_t Generation(const VMPlayer& p) { return p.generation_.load(); }
  static bool DrawFinished(const VMPlayer& p) { return p.DrawFinished.load(); }
};

}  // namespace player

// The player's names as the tests use them.
using player::_dSecPerHdr;
using player::_dwAUDIO_SAMPLE_SIZE;
using player::VMFrame;
using player::VMPlayer;
using player::VMPlayerProbe;

// ---- messages --------------------------------------------------------------------------------

// The 15 pictures of tests/data/message/video.dat (176x144, 15 per second, the first intra).
const std::vector<Bytes>& FfmpegPictures();
// The GSM 6.10 bytes of tests/data/message/sound.wav (11025 Hz, 1 s of 440 Hz from sox).
const Bytes& SoxGsm();

// Frame records: picture i at time times[i]; 32-bit or 16-bit length fields.
Bytes Records(const std::vector<Bytes>& pictures, const std::vector<uint32_t>& times,
              bool longLengths = true);
// `count` frames cycling through the ffmpeg pictures at 15 per second.
Bytes CyclingRecords(int count, bool longLengths = true);
// GSM sound of `bytes` bytes: the sox sound repeated and cut.
Bytes GsmBytes(size_t bytes);

struct MessageParts {
  uint16_t width = 176;
  uint16_t height = 144;
  uint32_t version = 0x20200;
  Bytes video;
  Bytes audio;
  Bytes formatBlock = GsmFormatBlock();  // the F bytes; written (with F) when audio is present
  bool writeFormatBlock = true;

  static Bytes GsmFormatBlock();
  static Bytes PcmFormatBlock(uint32_t rate, uint16_t bits, uint16_t channels = 1);
};

// A message: a small stub with the marker, the header at `HeaderOffset`, then video, sound and
// format block. Fields can be patched afterwards with Put32/Put16.
inline constexpr int kHeaderOffset = 68;
QByteArray BuildMessage(const MessageParts& parts);
void Put16(QByteArray& bytes, size_t at, uint16_t value);
void Put32(QByteArray& bytes, size_t at, uint32_t value);

// ---- playing on a manual clock ---------------------------------------------------------------

class PlayRig {
 public:
  explicit PlayRig(waveio::VirtualSoundCard::Options options = {});
  ~PlayRig();

  // Moves the clock `ms` milliseconds, one at a time; after each the playing thread and the
  // sound card act on the new time and the posted messages are delivered.
  void Step(uint32_t ms);
  // Steps until `done` is true or `limitMs` passed; returns the milliseconds stepped.
  uint32_t StepUntil(const std::function<bool()>& done, uint32_t limitMs);
  void Deliver();  // waits for quiet and delivers posted messages and drawings

  platform::ManualClock clock{1000};
  waveio::VirtualSoundCard card;
  platform::ScriptedInteraction user;
  std::unique_ptr<VMPlayer> player;
  int playEnds = 0;
  int updates = 0;
  bool eventsOnUiThread = true;
};

// Waits (in real time, as a safety net) until the player's playing thread is quiet.
bool WaitQuiet(const VMPlayer& player);
