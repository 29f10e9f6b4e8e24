// The older player component: plays a self-playing message held in memory, its pictures drawn
// on a widget and its sound played by the separate wave player program (_wp.exe), whose
// progress reports move the pictures. A message without sound plays on a thread of its own that
// follows the tick counter. The run state is process-wide, so one instance plays at a time.
//
// Threads. Every operation and the message handlers run on the UI thread; in sound mode the
// pictures move there too (reports 957). Without sound one playing thread decodes and draws;
// it and the UI thread share the decoder and the current picture under one lock, Stop and the
// destructor join it before closing anything it uses, and OnPlayEnd is always raised on the UI
// thread (the thread posts it).
#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <sys/types.h>

#include "outside/DecoderLibrary.h"
#include "platform/Clock.h"
#include "platform/DrawDib.h"
#include "platform/Message.h"
#include "platform/MessageWindow.h"
#include "platform/NotifyEvent.h"
#include "platform/WindowRegistry.h"
#include "player/PlayingThread.h"

namespace player {

class MyPlayer;

// The wave player process started by Init (0 when none).
struct ProcessInformation {
  pid_t dwProcessId = 0;
};

// Process-wide run state: only the instance constructed last plays.
extern std::atomic<bool> _bDONE;                   // playback over (or not started)
extern std::atomic<bool> _bPAUSE;                  // video-only playback paused
extern std::atomic<uint32_t> _dwPAUSE_START_TIME;  // tick count when the pause began
extern std::atomic<uint32_t> _dwPAUSE_TIME;  // ms of pauses ended, not yet taken by the thread
extern std::atomic<MyPlayer*> _myplayer;     // the instance constructed last
extern ProcessInformation _m_pi;             // the wave player started by Init (UI thread)
extern H263DecodeRecord _cpDecoder;          // the decode record of every decode

// One entry of the frame table.
struct MyFrame {
  const uint8_t* Data = nullptr;  // the compressed picture
  uint32_t Length = 0;            // bytes
  uint32_t Time = 0;              // presentation time, ms from the start of the message
};

class MyPlayer : public QWidget {
  Q_OBJECT
 public:
  static constexpr uint32_t MM_WAVECLOSE = 956;  // the wave player's sound ended or stopped
  static constexpr uint32_t MM_WAVEDONE = 957;   // wParam: sound blocks played
  static constexpr uint32_t PM_PLAYEND =
      platform::WM_USER + 23;  // the playing thread reached the end
  static constexpr uint32_t kThreadSleepMs = 20;
  static constexpr uint32_t kWindowWaitMs = 5000;  // longest wait for the wave player's window
  static constexpr uint32_t kWatchMs = 250;        // how often a playing wave player is looked at

  // `programFolder` holds _wp.exe (default: the folder of the running program).
  explicit MyPlayer(QWidget* owner = nullptr, platform::Clock& clock = platform::systemClock(),
                    QString programFolder = {});
  ~MyPlayer() override;

  platform::TNotifyEvent OnPlayEnd;

  // The wave player's window among the windows of process `pid`, the program Init started
  // (never another program's wave player that happens to run too); tests put a stand-in here.
  std::function<platform::RemoteWindow(pid_t pid)> WavePlayerWindowOf;

  // ---- operations (UI thread)
  void SetFormat(int width, int height);
  // 1 loaded; -1 a Big picture in the Small class or no video; -2 a Small picture in the Big
  // class; -3 a size of no class, or a header or data that cannot be read (nothing changed).
  int AnalysisFile(const QByteArray& stream, int headerOffset);
  // VideoData = `size` bytes of the stream at `offset`; false (nothing changed) past its end.
  bool MakeVideoFile(const QByteArray& stream, int64_t offset, int64_t size);
  // Video (and sound, when `audio` is given) from the start of raw data streams, zero-filled to
  // the sizes given; records in the current (32-bit) layout.
  void MakeLPAV(const QByteArray& video, int64_t videoSize, const QByteArray* audio,
                int64_t audioSize);
  // 0 prepared; -1 the wave player cannot be started or its window does not come; -2 no video
  // (or not one whole frame); -3 drawing cannot open.
  int Init(QWidget* dc);
  void InitVideoFrame();
  void InitAudioFrame();
  // False when not prepared by Init since the last Play.
  bool Play();
  void Pause();
  void Continue();
  void Stop();
  void CloseWave();
  void DestroyWave();
  void SyncVideoFrame(uint32_t clockTimeMs);
  // Writes the first picture of a raw video data file as a width x height BMP.
  bool DecompressFirstFrame(const QString& videoFile, const QString& pictureFile, int width,
                            int height);
  static void ThreadProc(MyPlayer* player);

  // ---- what owners and tests read
  int FrameIndexNow() const { return FrameIndex.load(); }
  int frameCount() const { return FrameCount; }
  bool SoundMode() const { return !AudioData.empty(); }
  platform::WindowHandle messageWindow() { return &window_; }
  const platform::RemoteWindow& waveWindow() const { return WaveWindow; }
  // The report window's handle value given to the wave player (0 before Init registered it).
  uint64_t reportHandle() const { return reportHandle_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  friend class MyPlayerProbe;  // tests

  void WM_Paint(platform::Message& message);
  void MM_WaveClose(platform::Message& message);
  void MM_WaveDone(platform::Message& message);
  void PMPlayEnd(platform::Message& message);

  // Sends a request to the wave player and waits for its answer. A wave player of another
  // process is asked from a helper thread, so this thread never handles the wave player's
  // reports in the middle of its own request.
  intptr_t SendToWavePlayer(uint32_t message, uintptr_t wParam);
  intptr_t SendSoundToWavePlayer(const platform::CopyData& data);
  bool RegisterReportWindow();
  int StartWavePlayer();  // 0, or -1 when it cannot start or its window does not come
  void EndWavePlayerProcess();
  void EndPlayingThread();
  void ReleaseFrames();
  void DecodeFrame(const MyFrame& frame);  // lock held
  void DrawCurrent(QWidget* target);       // lock held
  void EndDecoder();                       // lock held
  void RaiseEnd();                         // on the UI thread, once per Init
  void WatchWavePlayer();
  int WalkFrames();

  platform::Clock& clock_;
  QString programFolder_;
  platform::MessageWindow window_;
  uint64_t reportHandle_ = 0;
  std::unique_ptr<platform::Timer> watch_;
  std::mutex work_;                      // the decoder, the current picture and DrawDib
  std::atomic<uint32_t> generation_{0};  // playback number; thread events of older ones are dropped
  bool prepared_ = false;
  bool soundStarted_ = false;  // Play handed the sound over since the last Init: reports count
  uint32_t Version = 0;        // the header's format version: the record layout

  // ---- fields (in the component's order)
  std::vector<uint8_t> VideoData;
  std::vector<uint8_t> AudioData;  // empty: played without sound
  QWidget* TargetDC = nullptr;
  platform::RemoteWindow WaveWindow;
  platform::CopyData CopyData;
  uint32_t VideoOffset = 0, AudioOffset = 0, VideoLength = 0, AudioLength = 0;
  std::atomic<int> FrameIndex{0};
  int ClassWidth = 0, ClassHeight = 0;
  H263Handle Decoder = nullptr;
  platform::DrawDib DrawDib;
  std::atomic<const uint8_t*> CurrentBits{nullptr};
  int PictureWidth = 0, PictureHeight = 0;  // of CurrentBits
  int pictureRowBytes_ = 0;                 // of CurrentBits
  std::vector<MyFrame> Frames;
  platform::BitmapInfoHeader BitmapHeader;
  std::atomic<bool> EndReported{false};
  bool StopRequested = false;
  std::unique_ptr<player::PlayingThread> PlayThread;
  int FrameCount = 0;
};

}  // namespace player
