// The message player component: plays a self-playing message held in memory. It reads the
// header, decodes the H.263 pictures, draws them on a widget and plays the sound through the
// wave-out device, showing each picture when the sound (or, without sound, the tick counter)
// reaches its time.
//
// Threads. Every operation and the message handlers run on the UI thread; one playing thread
// per playback (the drawing thread with sound, the video thread without) decodes and draws.
// The playing thread is held and released at points it reaches itself and ended by asking it to
// leave and joining it. The decoder and the frame table are shared under one lock that the
// playing thread takes for each step and the UI thread takes whenever it decodes.
//
// Events. OnPlayEnd and OnUpdatePos always run on the UI thread, so a handler may touch
// widgets. When the playing thread raises one, it posts a message to the player's window
// (1047 for the end, 1048 for a new position) and the handler runs when the UI thread
// dispatches it (its event loop, or ProcessPostedMessages). Events posted by a playback that
// Stop or Init has since ended are dropped.
#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "outside/DecoderLibrary.h"
#include "outside/WaveLibrary.h"
#include "platform/Clock.h"
#include "platform/DrawDib.h"
#include "platform/Message.h"
#include "platform/MessageWindow.h"
#include "platform/NotifyEvent.h"
#include "messagecore/Format.h"
#include "player/FrameTable.h"
#include "player/PlayingThread.h"
#include "player/SoundTiming.h"

namespace player {

class VMPlayer : public QWidget {
  Q_OBJECT
 public:
  static constexpr uint32_t PM_PLAYEND = platform::WM_USER + 23;    // 1047: raises OnPlayEnd
  static constexpr uint32_t PM_UPDATEPOS = platform::WM_USER + 24;  // 1048: raises OnUpdatePos
  // Sound buffers of a playback. A refill queues at most kRefillAttempts of them and comes when
  // fewer than kRefillBelow are queued, so at most 9 + 18 = 26 are ever queued: with 36 a free
  // buffer is always at hand, and the queue holds about 0.5 to 1.5 s of GSM sound (58 ms each),
  // enough to ride out a busy UI thread, which is where the returned buffers are handled.
  static constexpr int kWaveHeaderCount = 36;
  // Refill when fewer buffers are queued: about half a second of GSM sound is left to play.
  static constexpr int kRefillBelow = 9;
  // Buffers one refill tries to queue (half the buffers): a refill from a returned buffer's
  // message does a bounded amount of copying on the UI thread.
  static constexpr int kRefillAttempts = 18;
  // The drawing thread looks for returned buffers this often: well under one buffer's sound
  // (29 ms or more), so a picture is never drawn a buffer late, without spinning.
  static constexpr uint32_t kDrawSleepMs = 5;
  // Without sound the video thread reads the tick counter this often: a picture is shown at
  // most 10 ms after its time, a third of the shortest picture interval (30 per second).
  static constexpr uint32_t kVideoSleepMs = 10;
  // How long ending the sound waits for the device to return its buffers before it takes them
  // back itself: many buffers' worth, so only a device that has stopped reporting is given up on.
  static constexpr uint32_t kResetGiveUpMs = 500;

  explicit VMPlayer(QWidget* owner = nullptr, platform::Clock& clock = platform::systemClock());
  ~VMPlayer() override;

  // ---- published
  int VideoFrameIndex() const { return FrameIndex.load(); }
  void SetVideoFrameIndex(int frame);
  platform::TNotifyEvent OnPlayEnd;
  platform::TNotifyEvent OnUpdatePos;

  // ---- operations (UI thread)
  void SetFormat(int width, int height);
  // Reads a message with the display class check: 1 loaded; -1, -2, -4 a picture of another
  // class (or -1: no video); -3 a size of no class, or a header or data that cannot be read.
  int AnalysisFile(const QByteArray& stream, int headerOffset);
  // As above, keeping the caller's bytes with the player instead of a copy of them (a message
  // mapped from its file only borrows its bytes, and is too large to copy at once).
  int AnalysisFile(std::shared_ptr<const QByteArray> stream, int headerOffset);
  // Reads a message and takes the class from the picture: 0 loaded; 1 nothing loaded (size 0 or
  // unreadable fields); -1 no video; -3 width or height unreadable.
  int AnalysisFileNew(const QByteArray& stream, int headerOffset);
  // Loads a file and reads it: AnalysisFileNew's result with `newReader`, else AnalysisFile's
  // minus 1; -2 when the file cannot be read (or the header check cannot read its data).
  int OpenFile(const QString& fileName, bool newReader, int headerOffset);
  // Ends any playback and lets go of the message read (it may be hundreds of megabytes): nothing
  // is loaded afterwards.
  void Unload();
  // Prepares playback drawing on `dc`: 1, -2 no video, -3 drawing cannot open.
  int Init(QWidget* dc);
  // As Init, drawing on the player itself: 0, -2, -3.
  int InitExePlayer();
  bool Play(QWidget* dc);
  bool Play();
  void Pause();
  void Stop();
  int SyncVideoFrame(uint32_t clockTimeMs);
  void InitialVideoFrame();
  void InitialAudioFrame();
  void PlayAudioFrame();
  waveio::WaveHeader* FindFreeHeader();
  void WaitAllHeaderDone();
  void WaitDrawThreadDone();
  void SuspendVThread();
  void SuspendDThread();
  // Writes the first picture of a raw video data file (16-bit records) as a 24-bit BMP of
  // width x height. False when the file, the picture or the writing fails.
  bool DecompressFirstFrame(const QString& videoFile, const QString& pictureFile, int width,
                            int height);
  static int VMThreadProc(VMPlayer* player);
  static int ThreadDrawProc(VMPlayer* player);

  // The display class (set by SetFormat or derived by AnalysisFileNew), for sizing a window.
  QSize ClassSize() const { return QSize(ClassWidth, ClassHeight); }

  // The window the wave device and the playing threads post to.
  platform::WindowHandle messageWindow() { return &window_; }

  // ---- fields the panel reads
  int FrameCount = 0;
  uint32_t AudioOffset = 0;
  int32_t AudioLength = 0;
  std::atomic<uint32_t> TargetTime{0};  // ms, clock time of the last synchronisation
  bool Paused = false;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  friend class VMPlayerProbe;  // tests

  // Why a read of the message failed or what it gave.
  enum class LoadOutcome { Loaded, NoVideo, ReadFailed };
  // What the playing thread reports for each frame it shows (tests measure with it).
  struct FrameShown {
    int frame;
    uint32_t clockTime;  // the clock time it was synchronised to, ms
    uint32_t tick;       // the player clock's tick when it was drawn or skipped
    bool drawn;
  };

  void WM_Paint(platform::Message& message);
  void MM_WaveDone(platform::Message& message);
  void PMDSPlayEnd(platform::Message& message);
  void PMUpdatePos(platform::Message& message);

  // The picture size, display class and origin a read message is shown with.
  using Placement = messagecore::Placement;
  LoadOutcome LoadData(std::shared_ptr<const QByteArray> stream, int headerOffset,
                       const Placement& placement);  // records lastLoad_
  LoadOutcome ReadData(std::shared_ptr<const QByteArray> stream, int headerOffset,
                       const Placement& placement);
  int AnalysisFileNew(std::shared_ptr<const QByteArray> stream, int headerOffset);
  // Sets the picture size and class and centres the picture in the class.
  void Place(const Placement& placement);
  bool SoundMode() const { return AudioData != nullptr; }
  void EndPlayback();           // ends a playing thread and the sound; used before reloading
  void EndPlaybackAndFrames();  // and forgets the frames read and the picture decoded
  void EndVideoThread();
  // Starts a playing thread (held) for the current playback.
  void StartPlayingThread(std::unique_ptr<PlayingThread>& thread, int (*procedure)(VMPlayer*));
  void FreeWaveHeaders();
  // Decodes frames first .. last in order with DecodeParams and sets CurrentBits to the last
  // one's picture (lock held).
  void DecodeFrames(int first, int last);
  void DecodeFrame(int frame) { DecodeFrames(frame, frame); }
  void DrawCurrent(QWidget* target);
  void RaiseFromThread(uint32_t message);
  bool ValidFrame(int frame) const { return frame >= 0 && frame < FrameCount; }

  platform::Clock& clock_;
  platform::MessageWindow window_;
  // Held by the playing thread for each step and by the UI thread while it decodes or draws.
  mutable std::mutex work_;
  std::function<void(const FrameShown&)> frameShown_;
  std::atomic<uint32_t> generation_{0};  // playback number; events of older ones are dropped
  // The playback number the playing thread was started for; it stamps what the thread posts.
  // Written only while no playing thread exists.
  uint32_t threadGeneration_ = 0;
  std::atomic<bool> updatePending_{false};
  LoadOutcome lastLoad_ = LoadOutcome::Loaded;

  // ---- fields (in the component's order)
  waveio::HWAVEOUT WaveOut = nullptr;
  std::array<std::unique_ptr<waveio::WaveHeader>, kWaveHeaderCount> WaveHeaders;
  bool NoDraw = false;             // suppresses all drawing
  QWidget* TargetDC = nullptr;     // where the playing threads draw
  outside::DecoderHandle Decoder;  // null until a playback is prepared
  platform::DrawDib DrawDib;
  std::atomic<const uint8_t*> CurrentBits{nullptr};
  size_t CurrentBitsSize = 0;  // bytes of CurrentBits; 0 when not drawable
  uint32_t FormatBlockSize = 0;
  std::unique_ptr<waveio::WaveFormat> WaveFormat;
  std::vector<uint8_t> FormatBlock;
  std::shared_ptr<const QByteArray> MessageBytes;  // the message the data pointers below point into
  const uint8_t* VideoData = nullptr;
  const uint8_t* AudioData = nullptr;
  int AudioBlockCount = 0;
  int ClassWidth = 0, ClassHeight = 0;
  std::atomic<int> FrameIndex{0};
  std::atomic<int> DrawPosition{0};
  int SeekStartFrame = 0;
  std::atomic<bool> DrawSuspended{false};
  std::atomic<bool> StopDraw{false};
  uint32_t VideoOffset = 0, VideoLength = 0;
  int PictureWidth = 0, PictureHeight = 0;
  int DrawX = 0, DrawY = 0;
  uint32_t LastFrameTime = 0;
  bool HasAudio = true;
  std::vector<VMFrame> Frames;
  platform::BitmapInfoHeader BitmapHeader;
  std::atomic<int> BlocksDone{0};
  int NextBlock = 0;
  int QueuedBuffers = 0;
  std::unique_ptr<QByteArray> FileStream;
  std::atomic<bool> Stopping{true};
  std::atomic<bool> DrawFinished{false};
  bool Resetting = false;
  bool AtStart = true;
  bool AudioFailed = false;
  uint32_t Version = 0;
  std::atomic<uint32_t> ClockStartTick{0}, ClockLastTick{0};
  H263DecodeRecord DecodeParams;
  std::unique_ptr<PlayingThread> VideoThread, DrawThread;
  int AudioTotal = 0;
  std::array<std::vector<uint8_t>, kWaveHeaderCount> WaveBlocks;  // S bytes per header
};

}  // namespace player
