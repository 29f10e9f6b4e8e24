/*
 * Plays a message file's H263 pictures on this widget, timed either by its sound, which a separate
 * wave-player process plays and reports back through window messages, or, when SoundMode() is
 * false, by a playing thread that follows the clock. A caller sets the class size with SetFormat,
 * loads data with AnalysisFile, MakeVideoFile or MakeLPAV, then calls Init, which starts or keeps
 * the wave player and decodes the first picture, and then Play, with Pause, Continue and Stop.
 * Frames point into VideoData, so VideoData is replaced only after the frames are released.
 * Picture state is touched under work_, the shared decode record under DecodeRecordLock, and
 * generation_ lets a posted end that belongs to an earlier playback be dropped.
 */
#include "player/old/MyPlayer.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <future>
#include <cmath>
#include <span>
#include <thread>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "messagefile/MessageFormat.h"
#include "messagefile/MessageReader.h"
#include "outside/Companions.h"
#include "outside/WavePlayer.h"
#include "platform/ProgramFolder.h"
#include "platform/SizeClass.h"
#include "platform/WindowRequests.h"
#include "player/FirstFrame.h"

// The spawned wave player inherits this process's environment through it.
extern char** environ;

namespace player {

// These file-wide flags are shared by every instance; the playing thread reads them on each turn.
std::atomic<bool> _bDONE{true};
std::atomic<bool> _bPAUSE{false};
// Tick when the pause began, and the pause time Continue adds up and the thread takes away (ms).
std::atomic<uint32_t> _dwPAUSE_START_TIME{0};
std::atomic<uint32_t> _dwPAUSE_TIME{0};
// Names the most recently constructed instance; a destructor clears it only while it still names
// that instance.
std::atomic<MyPlayer*> _myplayer{nullptr};
// The spawned wave player's process; a dwProcessId of 0 or less means there is none.
ProcessInformation _m_pi;
// One decode record for all decoding, including DecompressFirstFrame.
H263DecodeRecord _cpDecoder;

namespace {

// Guards _cpDecoder: every decode of every instance goes through it.
std::mutex& DecodeRecordLock() {
  static std::mutex lock;
  return lock;
}

// The older player's class check: a Small class takes 160x120, a Big class 320x240; a picture
// of the other class gets the code asking for that class; any other size is unsupported. Any
// other class accepts every picture.
int CheckOlderClass(uint16_t width, uint16_t height, int classWidth, int classHeight) {
  // With a 160x120 Small class, a 160x120 picture passes here at once, and a Big picture reaches
  // the -1 below.
  if (width == classWidth && height == classHeight) return 1;
  const std::optional<platform::SizeClass> display =
      platform::ClassOfDisplaySize(classWidth, classHeight);
  // A class size that is no known display class, or is Vga, accepts any picture.
  if (!display || *display == platform::SizeClass::Vga) return 1;
  const std::optional<platform::SizeClass> picture = platform::ClassOfPicture(width, height);
  // A picture of no known class is an empty optional, so it fails every test below and gets -3.
  if (picture == display) return 1;
  if (*display == platform::SizeClass::Small && picture == platform::SizeClass::Big) return -1;
  if (*display == platform::SizeClass::Big && picture == platform::SizeClass::Small) return -2;
  return -3;
}

// Half the room left around a picture in its class; 0 when the picture is larger.
int CentreOffset(int classSize, int pictureSize) {
  // The difference is positive here, so the shift halves it: class 320 and picture 176 give 144 >>
  // 1 = 72.
  return classSize > pictureSize
             ? static_cast<int>(static_cast<uint32_t>(classSize - pictureSize) >> 1)
             : 0;
}

}  // namespace

MyPlayer::MyPlayer(QWidget* owner, platform::Clock& clock, QString programFolder)
    : QWidget(owner), clock_(clock), programFolder_(std::move(programFolder)) {
  // An empty folder falls back to the program's own folder; the trailing slash lets companion
  // names be joined to it.
  if (programFolder_.isEmpty()) programFolder_ = platform::ProgramFolder();
  if (!programFolder_.endsWith(u'/')) programFolder_ += u'/';
  // StartWavePlayer finds the new process's window through this and treats it as absent when it is
  // empty.
  WavePlayerWindowOf = [](pid_t pid) {
    return platform::FindWindowOfProcess(pid, QString(),
                                         QString::fromLatin1(outside::wavePlayer::kWindowTitle));
  };
  _myplayer = this;
  // The file-wide pause flags and the process record are reset for the new instance.
  _bDONE = true;
  _bPAUSE = false;
  _m_pi = ProcessInformation();
  _cpDecoder.mode = H263_MODE_DECODE;
  // Paint, the wave player's close and done reports, and the end posted by SyncVideoFrame all
  // arrive through window_.
  window_.map().on(platform::WM_PAINT, [this](platform::Message& m) { WM_Paint(m); });
  window_.map().on(MM_WAVECLOSE, [this](platform::Message& m) { MM_WaveClose(m); });
  window_.map().on(MM_WAVEDONE, [this](platform::Message& m) { MM_WaveDone(m); });
  window_.map().on(PM_PLAYEND, [this](platform::Message& m) { PMPlayEnd(m); });
}

MyPlayer::~MyPlayer() {
  // Raising the generation makes any PM_PLAYEND already posted fail PMPlayEnd's check.
  ++generation_;
  // The thread decodes and draws, so it ends before the decoder and DrawDib go.
  EndPlayingThread();
  // Without the timer, WatchWavePlayer cannot run after this object is gone.
  watch_.reset();
  {
    std::lock_guard lock(work_);
    EndDecoder();
    DrawDib.close();
  }
  ReleaseFrames();
  AudioData.clear();
  VideoData.clear();
  // The wave player is killed and reaped.
  EndWavePlayerProcess();
  MyPlayer* self = this;
  _myplayer.compare_exchange_strong(self, nullptr);
}

// ---- reading ----------------------------------------------------------------------------------

void MyPlayer::SetFormat(int width, int height) {
  ClassWidth = width;
  ClassHeight = height;
}

// Returns 1 on success, -3 for a bad header or range, a negative code from CheckOlderClass for a
// picture of the wrong size, or -1 when the file holds no video; -1 thus also means a Big picture
// in a Small class.
int MyPlayer::AnalysisFile(const QByteArray& stream, int headerOffset) {
  const messagefile::MessageReader reader(
      {reinterpret_cast<const uint8_t*>(stream.constData()), static_cast<size_t>(stream.size())});
  // A negative offset is refused before any read.
  if (headerOffset < 0) return -3;
  const uint64_t h = static_cast<uint64_t>(headerOffset);
  const auto width = reader.u16(h + messagefile::kWidthField);
  const auto height = reader.u16(h + messagefile::kHeightField);
  if (!width || !height) return -3;
  // The size is checked before any field is taken or any state changes.
  const int code = CheckOlderClass(*width, *height, ClassWidth, ClassHeight);
  if (code != 1) return code;

  // Every field and the data they name are checked before anything changes.
  const auto videoOffset = reader.u32(h + 8);
  const auto videoLength = reader.u32(h + 32);
  const auto audioOffset = reader.u32(h + 16);
  const auto audioLength = reader.i32(h + 40);
  const auto version = reader.u32(h + messagefile::kVersionField);
  if (!videoOffset || !videoLength || !audioOffset || !audioLength || !version || *audioLength < 0)
    return -3;
  // Video needs both offset and length; sound counts only when there is video.
  const bool video = *videoOffset != 0 && *videoLength != 0;
  const bool sound = video && *audioOffset != 0 && *audioLength != 0;
  std::optional<std::span<const uint8_t>> videoBytes, audioBytes;
  if (video) {
    videoBytes = reader.bytes(*videoOffset, *videoLength);
    if (!videoBytes) return -3;
  }
  if (sound) {
    audioBytes = reader.bytes(*audioOffset, static_cast<uint32_t>(*audioLength));
    if (!audioBytes) return -3;
  }

  // Frames point into VideoData, so the thread ends and the frames go before VideoData is cleared.
  EndPlayingThread();
  ReleaseFrames();
  VideoOffset = *videoOffset;
  VideoLength = *videoLength;
  AudioOffset = *audioOffset;
  AudioLength = static_cast<uint32_t>(*audioLength);
  Version = *version;
  AudioData.clear();
  VideoData.clear();
  // Without video the header fields are still stored, but both data blocks stay empty.
  if (!video) return -1;
  if (sound) AudioData.assign(audioBytes->begin(), audioBytes->end());
  MakeVideoFile(stream, VideoOffset, VideoLength);
  return 1;
}

bool MyPlayer::MakeVideoFile(const QByteArray& stream, int64_t offset, int64_t size) {
  // Comparing size with stream.size() - offset avoids overflowing offset + size: offset 100 and
  // size 50 in a 120-byte stream give 50 > 20, so false.
  if (offset < 0 || size < 0 || offset > stream.size() || size > stream.size() - offset)
    return false;
  const auto* base = reinterpret_cast<const uint8_t*>(stream.constData()) + offset;
  // Frames point into VideoData, so they are released before it is replaced.
  EndPlayingThread();
  ReleaseFrames();
  VideoData.assign(base, base + size);
  return true;
}

void MyPlayer::MakeLPAV(const QByteArray& video, int64_t videoSize, const QByteArray* audio,
                        int64_t audioSize) {
  EndPlayingThread();
  ReleaseFrames();
  auto fill = [](std::vector<uint8_t>& block, const QByteArray& from, int64_t size) {
    // Each block gets exactly `size` bytes (none when negative), zero-filled beyond the source:
    // size 10 from a 6-byte array copies 6 bytes and leaves 4 zeros.
    block.assign(static_cast<size_t>(std::max<int64_t>(size, 0)), 0);
    const size_t reach = std::min(block.size(), static_cast<size_t>(from.size()));
    std::copy_n(reinterpret_cast<const uint8_t*>(from.constData()), reach, block.begin());
  };
  fill(VideoData, video, videoSize);
  AudioData.clear();
  if (audio != nullptr) fill(AudioData, *audio, audioSize);
  // Lengths come from the blocks; the offsets keep their earlier values.
  VideoLength = static_cast<uint32_t>(VideoData.size());
  AudioLength = static_cast<uint32_t>(AudioData.size());
  Version = messagefile::kVersionCurrent;  // raw data files are written in the current layout
}

// ---- preparing ------------------------------------------------------------------------------

int MyPlayer::Init(QWidget* dc) {
  // Returns 0 when prepared, -1 when no wave player can be had, -2 when there is no video or no
  // frame, -3 when DrawDib does not open; a new generation drops any end posted by the previous
  // playback.
  ++generation_;
  EndPlayingThread();
  watch_.reset();
  _bDONE = true;
  _bPAUSE = false;
  FrameIndex = 0;
  FrameCount = 0;
  prepared_ = false;
  soundStarted_ = false;
  // The earlier wave player goes (and is reaped) first, so its window is never taken for the
  // new one's.
  EndWavePlayerProcess();
  // Only a window that still exists is kept; otherwise a new wave player is started.
  if (WaveWindow.isNull() || !platform::IsWindow(WaveWindow)) {
    WaveWindow = platform::RemoteWindow();
    if (StartWavePlayer() != 0) return -1;
  }
  // The reset is sent whether the wave player is new or kept.
  SendToWavePlayer(outside::wavePlayer::kReset, 0);
  if (VideoData.empty()) return -2;
  TargetDC = dc;
  EndReported = false;
  StopRequested = false;
  {
    std::lock_guard lock(work_);
    if (!DrawDib.open()) return -3;
    // The drawing surface takes the class size; pictures are centred in it by DrawCurrent.
    BitmapHeader = platform::BitmapInfoHeader::rgb24(ClassWidth, ClassHeight);
    DrawDib.begin(BitmapHeader, ClassWidth, ClassHeight, ClassWidth, ClassHeight,
                  platform::DDF_BACKGROUNDPAL);
  }
  InitVideoFrame();
  if (FrameCount == 0) return -2;
  // Only a full success lets Play run.
  prepared_ = true;
  return 0;
}

intptr_t MyPlayer::SendToWavePlayer(uint32_t message, uintptr_t wParam) {
  const platform::RemoteWindow window = WaveWindow;
  // Either way, the caller blocks until the send returns.
  if (platform::IsLocalWindow(window)) return platform::SendMessage(window, message, wParam, 0);
  return std::async(std::launch::async,
                    [window, message, wParam] {
                      return platform::SendMessage(window, message, wParam, 0);
                    })
      .get();
}

intptr_t MyPlayer::SendSoundToWavePlayer(const platform::CopyData& data) {
  const platform::RemoteWindow window = WaveWindow;
  if (platform::IsLocalWindow(window)) return platform::SendCopyData(window, data);
  // Capturing data by reference holds because get() waits for the send to end.
  return std::async(std::launch::async,
                    [window, &data] { return platform::SendCopyData(window, data); })
      .get();
}

bool MyPlayer::RegisterReportWindow() {
  // Registered once; its handle is what InitAudioFrame gives the wave player to report to.
  if (reportHandle_ != 0) return true;
  if (!platform::RegisterWindow(&window_,
                                QString::fromLatin1(outside::wavePlayer::kReportWindowClass), {}))
    return false;
  reportHandle_ = platform::WindowHandleValue(&window_);
  return reportHandle_ != 0;
}

// Returns 0 with WaveWindow set to the new process's window, or -1.
int MyPlayer::StartWavePlayer() {
  if (!RegisterReportWindow()) return -1;
  const QString program = outside::CompanionPath(
      programFolder_, QString::fromLatin1(outside::wavePlayer::kProgramName));
  if (program.isEmpty()) return -1;
  const QByteArray path = QFile::encodeName(program);
  const QByteArray folder = QFile::encodeName(programFolder_);
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
  char* argv[] = {const_cast<char*>(path.constData()), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, path.constData(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  // Recorded so EndWavePlayerProcess can kill and reap it.
  _m_pi.dwProcessId = pid;

  // Its window comes within the bound or the start counts as failed; messages of this thread
  // are handled meanwhile.
  const uint32_t startTick = clock_.tickCount();
  // The wait ends when either clock_ or real time passes kWindowWaitMs, so it stays bounded even
  // when clock_ does not advance.
  const auto realStart = std::chrono::steady_clock::now();
  for (;;) {
    platform::ProcessPostedMessages();
    WaveWindow = WavePlayerWindowOf ? WavePlayerWindowOf(pid) : platform::RemoteWindow();
    if (!WaveWindow.isNull()) return 0;
    int status = 0;
    const bool died = waitpid(pid, &status, WNOHANG) == pid;
    // A process already reaped is forgotten, so EndWavePlayerProcess does not kill it again.
    if (died) _m_pi = ProcessInformation();
    const bool overdue =
        clock_.tickCount() - startTick >= kWindowWaitMs ||
        std::chrono::steady_clock::now() - realStart >= std::chrono::milliseconds(kWindowWaitMs);
    if (died || overdue) {
      EndWavePlayerProcess();
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void MyPlayer::EndWavePlayerProcess() {
  // Nothing is done when no process is recorded.
  if (_m_pi.dwProcessId <= 0) return;
  ::kill(_m_pi.dwProcessId, SIGKILL);
  int status = 0;
  // Reaping leaves no finished child behind; the wait is only retried when a signal interrupted
  // it.
  while (waitpid(_m_pi.dwProcessId, &status, 0) < 0 && errno == EINTR) {
  }
  _m_pi = ProcessInformation();
}

int MyPlayer::WalkFrames() {
  Frames.clear();
  // Newer files have 32-bit record lengths and give the picture directly; older ones have 16-bit
  // lengths and a picture offset.
  const bool longRecords = Version >= messagefile::kVersionLongFrames;
  messagefile::FrameWalker walker(VideoData, longRecords ? messagefile::FrameLengthWidth::Bits32
                                                         : messagefile::FrameLengthWidth::Bits16);
  while (auto record = walker.next()) {
    std::span<const uint8_t> picture;
    if (longRecords) {
      picture = record->picture();
    } else {
      // Older records say where their picture starts; one that points into the record head or
      // past the record ends the walk.
      if (record->pictureOffset < 8 || record->pictureOffset > record->length) break;
      picture = record->record.subspan(record->pictureOffset);
    }
    // Each frame points into VideoData; it keeps its time in ms for SyncVideoFrame.
    Frames.push_back(
        MyFrame{picture.data(), static_cast<uint32_t>(picture.size()), record->timeMs});
  }
  return static_cast<int>(Frames.size());
}

void MyPlayer::InitVideoFrame() {
  std::lock_guard lock(work_);
  FrameCount = WalkFrames();
  EndDecoder();
  // A null decoder makes DecodeFrame do nothing, so no picture is shown.
  Decoder = H263DecompressBegin(0);
  // The first picture is decoded here, so a paint before Play shows it.
  if (FrameCount > 0) DecodeFrame(Frames[0]);
}

void MyPlayer::InitAudioFrame() {
  // Reports go to window_, then the whole sound block follows in one copy-data message.
  SendToWavePlayer(outside::wavePlayer::kReportWindow, static_cast<uintptr_t>(reportHandle_));
  CopyData.dwData = outside::wavePlayer::kSoundData;
  CopyData.bytes = AudioData;
  SendSoundToWavePlayer(CopyData);
  // The copy is dropped once the blocking send has returned.
  CopyData.bytes.clear();
}

// ---- decoding and drawing ------------------------------------------------------------------

void MyPlayer::DecodeFrame(const MyFrame& frame) {
  // On any failure below, CurrentBits keeps the picture decoded before.
  if (Decoder == nullptr) return;
  // The decode record is shared by every instance, so decoding takes its lock.
  std::lock_guard lock(DecodeRecordLock());
  _cpDecoder.mode = H263_MODE_DECODE;
  _cpDecoder.input = frame.Data;
  _cpDecoder.inputLength = frame.Length;
  if (H263Decompress(Decoder, &_cpDecoder) == 0 || _cpDecoder.output == nullptr) return;
  int width = 0, height = 0, rowBytes = 0;
  if (H263DecompressPictureSize(Decoder, &width, &height, &rowBytes) == 0) return;
  PictureWidth = width;
  PictureHeight = height;
  pictureRowBytes_ = rowBytes;
  CurrentBits = _cpDecoder.output;
}

void MyPlayer::DrawCurrent(QWidget* target) {
  const uint8_t* bits = CurrentBits.load();
  // Callers hold work_; nothing is drawn after Stop or the end has closed DrawDib.
  if (bits == nullptr || target == nullptr || !DrawDib.isOpen()) return;
  // The picture is drawn at its own size, centred in the class.
  const platform::BitmapInfoHeader picture =
      platform::BitmapInfoHeader::rgb24(PictureWidth, PictureHeight);
  // The decoder's row length must equal a 24-bit row of the picture, or nothing is drawn.
  if (!picture.valid() || static_cast<size_t>(pictureRowBytes_) != picture.stride()) return;
  // A 176x144 picture in a 320x240 class is drawn at (72, 48).
  DrawDib.draw(target, CentreOffset(ClassWidth, PictureWidth),
               CentreOffset(ClassHeight, PictureHeight), PictureWidth, PictureHeight, picture, bits,
               picture.imageSize(), 0, 0, PictureWidth, PictureHeight, platform::DDF_BACKGROUNDPAL);
}

void MyPlayer::EndDecoder() {
  // Cleared first, so a paint meanwhile draws nothing.
  CurrentBits = nullptr;
  if (Decoder == nullptr) return;
  H263DecompressEnd(Decoder);
  Decoder = nullptr;
  std::lock_guard lock(DecodeRecordLock());
  _cpDecoder.output = nullptr;
}

void MyPlayer::ReleaseFrames() {
  std::lock_guard lock(work_);
  Frames.clear();
  FrameCount = 0;
  // Play then needs a new Init.
  prepared_ = false;
}

// ---- playing ---------------------------------------------------------------------------------

bool MyPlayer::Play() {
  // One Play per successful Init, since prepared_ is taken here.
  if (!prepared_) return false;
  prepared_ = false;
  if (SoundMode()) {
    StopRequested = false;
    soundStarted_ = true;
    InitAudioFrame();
    SendToWavePlayer(outside::wavePlayer::kPlay, 0);
    // A wave player that goes away mid-play ends the playback.
    watch_ = clock_.createTimer();
    watch_->onTimer = [this] { WatchWavePlayer(); };
    watch_->setInterval(kWatchMs);
    watch_->setEnabled(true);
  } else {
    // Set before the thread starts, so its loop runs.
    _bDONE = false;
    _dwPAUSE_TIME = 0;
    PlayThread = std::make_unique<player::PlayingThread>(clock_);
    PlayThread->start([this] { ThreadProc(this); });
    PlayThread->release();
  }
  return true;
}

void MyPlayer::WatchWavePlayer() {
  // An exited process is reaped and forgotten, but only a missing window ends the playback.
  if (_m_pi.dwProcessId > 0) {
    int status = 0;
    if (waitpid(_m_pi.dwProcessId, &status, WNOHANG) == _m_pi.dwProcessId)
      _m_pi = ProcessInformation();
  }
  if (!WaveWindow.isNull() && platform::IsWindow(WaveWindow)) return;
  watch_->setEnabled(false);
  WaveWindow = platform::RemoteWindow();
  RaiseEnd();
}

void MyPlayer::Pause() {
  if (SoundMode()) {
    SendToWavePlayer(outside::wavePlayer::kPause, 0);
  } else if (!_bPAUSE) {
    _dwPAUSE_START_TIME = clock_.tickCount();
    _bPAUSE = true;
  }
}

void MyPlayer::Continue() {
  if (SoundMode()) {
    // Clearing StopRequested lets MM_WaveDone show pictures again.
    StopRequested = false;
    SendToWavePlayer(outside::wavePlayer::kContinue, 0);
  } else if (_bPAUSE) {
    // The pause length is there before the thread can see the pause end.
    _dwPAUSE_TIME += clock_.tickCount() - _dwPAUSE_START_TIME.load();
    _bPAUSE = false;
  }
}

void MyPlayer::Stop() {
  // MM_WaveDone ignores any report that comes after this.
  StopRequested = true;
  if (SoundMode()) {
    SendToWavePlayer(outside::wavePlayer::kStop, 0);
  } else {
    EndPlayingThread();
  }
  std::lock_guard lock(work_);
  // Closing DrawDib stops all drawing until Init opens it again.
  DrawDib.close();
}

void MyPlayer::CloseWave() {
  SendToWavePlayer(outside::wavePlayer::kClose, 0);
  // With no window, the next Init starts a new wave player.
  WaveWindow = platform::RemoteWindow();
}

void MyPlayer::DestroyWave() { CloseWave(); }

void MyPlayer::EndPlayingThread() {
  // The flags go up first, so a thread still in its loop finds _bDONE on its next turn.
  _bDONE = true;
  _bPAUSE = false;
  if (!PlayThread) return;
  PlayThread->leave();
  PlayThread.reset();
}

void MyPlayer::SyncVideoFrame(uint32_t clockTimeMs) {
  std::lock_guard lock(work_);
  if (FrameCount == 0) return;  // nothing prepared
  // At most one frame is shown per call, the first due one after FrameIndex: frames at 0, 100 and
  // 200 ms with FrameIndex 0 and time 250 show frame 1, and frame 2 waits for the next call.
  const int from = FrameIndex.load() + 1;
  for (int k = std::max(from, 0); k < FrameCount; ++k) {
    if (Frames[static_cast<size_t>(k)].Time <= clockTimeMs) {
      FrameIndex = k;
      if (Decoder != nullptr) {
        DecodeFrame(Frames[static_cast<size_t>(k)]);
        DrawCurrent(TargetDC);
      }
      break;
    }
  }
  // The end is reached once the last frame has been shown.
  if (FrameIndex.load() < FrameCount - 1) return;
  // The last picture is shown.
  _bDONE = true;
  // Without sound the end is posted once, tagged with the generation; with sound, MM_WaveClose or
  // the watch reports it instead.
  if (!SoundMode() && !EndReported.exchange(true))
    platform::PostMessage(&window_, PM_PLAYEND, generation_.load(), 0);
  // The decoder and surface go, so paints draw nothing after the end.
  EndDecoder();
  DrawDib.close();
}

void MyPlayer::ThreadProc(MyPlayer* player) {
  player::PlayingThread& self = *player->PlayThread;
  if (!self.checkpoint()) return;
  // Elapsed time is now minus start minus all pauses; unsigned subtraction keeps this right across
  // a tick wrap.
  const uint32_t startTick = player->clock_.tickCount();
  uint32_t pauses = 0;
  while (!_bDONE) {
    bool leaving = false;
    while (_bPAUSE && !_bDONE && !leaving) leaving = !self.sleep(kThreadSleepMs);
    if (leaving || _bDONE) break;
    // Exchange takes each added pause time exactly once.
    pauses += _dwPAUSE_TIME.exchange(0);
    player->SyncVideoFrame(player->clock_.tickCount() - startTick - pauses);
    if (!self.sleep(kThreadSleepMs)) break;
  }
  _dwPAUSE_TIME = 0;
}

// ---- messages --------------------------------------------------------------------------------

void MyPlayer::RaiseEnd() {
  // EndReported lets only one end be raised per Init.
  if (EndReported.exchange(true)) return;
  if (OnPlayEnd) OnPlayEnd(this);
}

void MyPlayer::MM_WaveClose(platform::Message&) {
  if (!soundStarted_) return;  // a report of a playback before the last Init
  // The watch stops, so it does not raise the end a second time.
  if (watch_) watch_->setEnabled(false);
  RaiseEnd();
}

void MyPlayer::MM_WaveDone(platform::Message& message) {
  if (StopRequested || !soundStarted_) return;
  // Finished blocks become ms, truncated, and a product of 4294967295 or more is capped at the
  // largest tick.
  const double t =
      std::trunc(static_cast<double>(message.wParam) * outside::wavePlayer::kMsPerBlock);
  SyncVideoFrame(t >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(t));
}

void MyPlayer::PMPlayEnd(platform::Message& message) {
  if (message.wParam != generation_.load()) return;  // from a playback ended since
  if (OnPlayEnd) OnPlayEnd(this);
}

void MyPlayer::paintEvent(QPaintEvent*) {
  // Qt paints go through window_'s map to WM_Paint.
  platform::Message message{platform::WM_PAINT, 0, 0, 0};
  window_.dispatch(message);
}

void MyPlayer::WM_Paint(platform::Message&) {
  // The playing thread draws under work_ too, so a paint never overlaps its decode.
  std::lock_guard lock(work_);
  DrawCurrent(this);
}

bool MyPlayer::DecompressFirstFrame(const QString& videoFile, const QString& pictureFile, int width,
                                    int height) {
  // The shared decode record is locked, so this never overlaps a playback's decoding.
  std::lock_guard lock(DecodeRecordLock());
  return player::DecompressFirstFrame(videoFile, pictureFile, width, height, _cpDecoder);
}

}  // namespace player
