#include "player/vmPlayer.h"

#include "platform/StringTable.h"

#include <QFile>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <span>

#include "messagecore/Format.h"
#include "messagecore/PictureTiming.h"
#include "messagecore/Reader.h"
#include "messagecore/SoundTiming.h"
#include "platform/DrawDibCanvas.h"
#include "platform/UserInteraction.h"
#include "player/FirstFrame.h"
#include "player/FrameDecoding.h"

namespace player {
namespace {

std::span<const uint8_t> BytesOf(const QByteArray& bytes) {
  return {reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size())};
}

// The bytes of `stream` for the player to keep: shared with the caller's array, so the caller may
// change or free its own; bytes the array only borrows (raw data) are copied.
std::shared_ptr<const QByteArray> Held(const QByteArray& stream) {
  return std::make_shared<const QByteArray>(
      stream.isDetached() ? stream : QByteArray(stream.constData(), stream.size()));
}

}  // namespace

VMPlayer::VMPlayer(QWidget* owner, platform::Clock& clock) : QWidget(owner), clock_(clock) {
  DecodeParams.mode = H263_MODE_DECODE;
  window_.map().on(platform::WM_PAINT, [this](platform::Message& m) { WM_Paint(m); });
  window_.map().on(waveio::MM_WOM_DONE, [this](platform::Message& m) { MM_WaveDone(m); });
  window_.map().on(PM_PLAYEND, [this](platform::Message& m) { PMDSPlayEnd(m); });
  window_.map().on(PM_UPDATEPOS, [this](platform::Message& m) { PMUpdatePos(m); });
}

VMPlayer::~VMPlayer() {
  Stopping = true;
  DrawFinished = true;
  ++generation_;
  WaitDrawThreadDone();
  EndVideoThread();
  WaitAllHeaderDone();
  {
    std::lock_guard lock(work_);
    CurrentBits = nullptr;
    Decoder.reset();
  }
  FreeWaveHeaders();
}

// ---- reading ----------------------------------------------------------------------------------

void VMPlayer::SetFormat(int width, int height) {
  ClassWidth = width;
  ClassHeight = height;
}

void VMPlayer::Place(const Placement& placement) {
  PictureWidth = placement.pictureWidth;
  PictureHeight = placement.pictureHeight;
  ClassWidth = placement.classWidth;
  ClassHeight = placement.classHeight;
  DrawX = placement.drawX;
  DrawY = placement.drawY;
}

// Reads the offsets, lengths, version, format block and data the header names, every read
// checked against the message's size. Nothing is kept unless all of it could be read; then the
// playback of the previous message ends before anything it reads is replaced.
VMPlayer::LoadOutcome VMPlayer::LoadData(std::shared_ptr<const QByteArray> stream, int headerOffset,
                                         const Placement& placement) {
  lastLoad_ = ReadData(std::move(stream), headerOffset, placement);
  return lastLoad_;
}

VMPlayer::LoadOutcome VMPlayer::ReadData(std::shared_ptr<const QByteArray> stream, int headerOffset,
                                         const Placement& placement) {
  const messagecore::MessageReader reader(BytesOf(*stream));
  const auto header = reader.header(static_cast<uint32_t>(headerOffset));
  if (!header) return LoadOutcome::ReadFailed;
  const messagecore::MessageHeader& h = header.value();

  std::vector<uint8_t> formatBlock;
  uint32_t formatBlockSize = 0;
  if (h.version >= messagecore::kVersionFormatBlock && h.audioLength > 0) {
    const auto block = reader.formatBlock(h);
    if (!block) return LoadOutcome::ReadFailed;
    formatBlockSize = block.value().size;
    formatBlock.assign(block.value().bytes.begin(), block.value().bytes.end());
  }

  const uint8_t* video = nullptr;
  const uint8_t* audio = nullptr;
  if (h.videoOffset != 0 && h.videoLength != 0 && h.audioOffset != 0 && h.audioLength != 0) {
    const auto audioSpan = reader.audioData(h);
    const auto videoSpan = reader.videoData(h);
    if (!audioSpan || !videoSpan) return LoadOutcome::ReadFailed;
    audio = audioSpan.value().data();
    video = videoSpan.value().data();
  } else if (h.videoOffset != 0 && h.videoLength != 0) {
    const auto videoSpan = reader.videoData(h);
    if (!videoSpan) return LoadOutcome::ReadFailed;
    video = videoSpan.value().data();
  }

  // The previous message goes, loaded or not; its playing thread first, as it reads the fields
  // set from here on.
  EndPlaybackAndFrames();
  Place(placement);
  VideoOffset = h.videoOffset;
  VideoLength = h.videoLength;
  AudioOffset = h.audioOffset;
  Version = h.version;
  AudioLength = h.audioLength;
  AudioTotal = h.audioLength;
  FormatBlockSize = formatBlockSize;
  FormatBlock = std::move(formatBlock);
  VideoData = nullptr;
  AudioData = nullptr;
  AudioBlockCount = 0;
  MessageBytes.reset();
  if (video == nullptr) return LoadOutcome::NoVideo;
  // The player holds the stream the data pointers point into.
  MessageBytes = std::move(stream);
  VideoData = video;
  if (audio != nullptr) {
    AudioData = audio;
    AudioBlockCount = messagecore::SoundBufferCount(static_cast<uint32_t>(AudioLength),
                                                    _dwAUDIO_SAMPLE_SIZE.load());
  }
  return LoadOutcome::Loaded;
}

int VMPlayer::AnalysisFile(const QByteArray& stream, int headerOffset) {
  return AnalysisFile(Held(stream), headerOffset);
}

int VMPlayer::AnalysisFile(std::shared_ptr<const QByteArray> stream, int headerOffset) {
  const messagecore::MessageReader reader(BytesOf(*stream));
  if (headerOffset < 0) return messagecore::kUnsupportedSize;
  const auto width = reader.u16(static_cast<uint64_t>(headerOffset) + messagecore::kWidthField);
  const auto height = reader.u16(static_cast<uint64_t>(headerOffset) + messagecore::kHeightField);
  if (!width || !height) return messagecore::kUnsupportedSize;
  const int code = messagecore::CheckPictureClass(*width, *height, ClassWidth, ClassHeight);
  if (code != messagecore::kAccepted) return code;
  switch (LoadData(std::move(stream), headerOffset,
                   messagecore::PlaceInClass(*width, *height, ClassWidth, ClassHeight))) {
    case LoadOutcome::Loaded:
      return messagecore::kAccepted;
    case LoadOutcome::NoVideo:
      return messagecore::kNeedsHalfSize;
    case LoadOutcome::ReadFailed:
      break;
  }
  return messagecore::kUnsupportedSize;
}

int VMPlayer::AnalysisFileNew(const QByteArray& stream, int headerOffset) {
  return AnalysisFileNew(Held(stream), headerOffset);
}

int VMPlayer::AnalysisFileNew(std::shared_ptr<const QByteArray> stream, int headerOffset) {
  const messagecore::MessageReader reader(BytesOf(*stream));
  if (headerOffset < 0) return -3;
  const auto width = reader.u16(static_cast<uint64_t>(headerOffset) + messagecore::kWidthField);
  const auto height = reader.u16(static_cast<uint64_t>(headerOffset) + messagecore::kHeightField);
  if (!width || !height) return -3;
  if (*width == 0 || *height == 0) return 1;
  switch (
      LoadData(std::move(stream), headerOffset, messagecore::PlaceInOwnClass(*width, *height))) {
    case LoadOutcome::Loaded:
      HasAudio = AudioData != nullptr;
      return 0;
    case LoadOutcome::NoVideo:
      return -1;
    case LoadOutcome::ReadFailed:
      break;
  }
  return 1;
}

int VMPlayer::OpenFile(const QString& fileName, bool newReader, int headerOffset) {
  EndPlayback();
  FileStream.reset();
  {
    std::lock_guard lock(work_);
    CurrentBits = nullptr;
    CurrentBitsSize = 0;
  }
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return -2;
  auto stream = std::make_unique<QByteArray>(file.readAll());
  if (file.error() != QFileDevice::NoError) return -2;
  FileStream = std::move(stream);
  if (newReader) return AnalysisFileNew(*FileStream, headerOffset);
  lastLoad_ = LoadOutcome::Loaded;
  const int result = AnalysisFile(*FileStream, headerOffset);
  // Data that cannot be read after the class check accepted the picture: a file that cannot
  // be read.
  if (lastLoad_ == LoadOutcome::ReadFailed) return -2;
  return result - 1;
}

// ---- preparing ------------------------------------------------------------------------------

void VMPlayer::EndVideoThread() {
  if (!VideoThread) return;
  VideoThread->leave();
  VideoThread.reset();
}

void VMPlayer::EndPlaybackAndFrames() {
  EndPlayback();
  {
    std::lock_guard lock(work_);
    Frames.clear();
    FrameCount = 0;
    CurrentBits = nullptr;
    CurrentBitsSize = 0;
  }
}

void VMPlayer::Unload() {
  EndPlaybackAndFrames();
  VideoData = nullptr;
  AudioData = nullptr;
  AudioBlockCount = 0;
  MessageBytes.reset();
  FileStream.reset();
}

void VMPlayer::EndPlayback() {
  ++generation_;
  // The playing thread goes first: completions of the reset below must not move its pictures.
  WaitDrawThreadDone();
  EndVideoThread();
  Resetting = true;
  WaitAllHeaderDone();
  Resetting = false;
}

void VMPlayer::StartPlayingThread(std::unique_ptr<PlayingThread>& thread,
                                  int (*procedure)(VMPlayer*)) {
  threadGeneration_ = generation_.load();
  thread = std::make_unique<PlayingThread>(clock_);
  thread->start([this, procedure] { procedure(this); });
}

void VMPlayer::FreeWaveHeaders() {
  for (int i = 0; i < kWaveHeaderCount; ++i) {
    WaveHeaders[i].reset();
    WaveBlocks[i] = std::vector<uint8_t>();
  }
}

void VMPlayer::DecodeFrames(int first, int last) {
  first = std::max(first, 0);
  last = std::min(last, FrameCount - 1);
  if (first > last || Decoder == nullptr) return;
  // The result is not needed: word 2 keeps the last good picture.
  DecodeRun(Decoder.get(), Frames, first, last, DecodeParams);
  CurrentBits = DecodeParams.output;
  // Only a picture of the header's size is drawn: the bitmap header describes that size. A
  // picture coded up to 3 rows taller (H.263+ codes heights in multiples of 4, adding rows above
  // the picture) holds the header's picture in its first bottom-up rows and is drawn as that.
  int width = 0, height = 0, rowBytes = 0;
  CurrentBitsSize = 0;
  if (DecodeParams.output != nullptr &&
      H263DecompressPictureSize(Decoder.get(), &width, &height, &rowBytes) &&
      width == PictureWidth && height >= PictureHeight && height <= PictureHeight + 3 &&
      static_cast<size_t>(rowBytes) == BitmapHeader.stride())
    CurrentBitsSize = static_cast<size_t>(rowBytes) * static_cast<size_t>(PictureHeight);
}

void VMPlayer::DrawCurrent(QWidget* target) {
  const uint8_t* bits = CurrentBits.load();
  if (NoDraw || bits == nullptr || CurrentBitsSize == 0 || target == nullptr) return;
  DrawDib.draw(target, DrawX, DrawY, PictureWidth, PictureHeight, BitmapHeader, bits,
               CurrentBitsSize, 0, 0, BitmapHeader.biWidth, BitmapHeader.biHeight,
               platform::DDF_BACKGROUNDPAL);
}

void VMPlayer::InitialVideoFrame() {
  std::lock_guard lock(work_);
  CurrentBits = nullptr;
  CurrentBitsSize = 0;
  Decoder = outside::BeginDecoder();
  // Records up to the first one that does not fit are played; the rest is ignored.
  Frames =
      BuildFrameTable(std::span<const uint8_t>(VideoData, VideoData ? VideoLength : 0), Version);
  FrameCount = static_cast<int>(Frames.size());
  MarkSeekPoints(Decoder.get(), Frames);
  if (Version >= messagecore::kVersionLongFrames && !Frames.empty())
    LastFrameTime = Frames.back().Time;
  FrameIndex = 0;
  DecodeFrame(0);
}

void VMPlayer::InitialAudioFrame() {
  if (!WaveHeaders[0]) {
    // Buffer size and duration by version and format tag; a sound that cannot be played leaves
    // the pictures to the tick counter.
    const SoundPlan plan = PlanSound(Version, FormatBlock);
    const std::optional<messagecore::SoundBufferTiming>& timing = plan.timing;
    const bool playable = timing.has_value();
    if (playable) {
      const uint32_t s = timing->bytes;
      _dwAUDIO_SAMPLE_SIZE = s;
      _dSecPerHdr = timing->ms;
      AudioBlockCount =
          messagecore::SoundBufferCount(static_cast<uint32_t>(std::max(AudioTotal, 0)), s);
      for (int i = 0; i < kWaveHeaderCount; ++i) {
        WaveBlocks[i].assign(s, 0);
        WaveHeaders[i] = std::make_unique<waveio::WaveHeader>();
        WaveHeaders[i]->lpData = WaveBlocks[i].data();
        WaveHeaders[i]->dwBufferLength = s;
      }
    }
    WaveFormat = std::make_unique<waveio::WaveFormat>(plan.format);
    if (!playable) {
      WaveOut = nullptr;
      BlocksDone = 0;
      platform::userInteraction().messageBox(this, QStringLiteral("Wave Device open failed"),
                                             QString::fromLatin1(platform::kProgramTitle),
                                             platform::MB_OK);
      AudioFailed = true;
      return;
    }
  }
  if (WaveOut) {  // a device left open is closed before a new one opens
    Resetting = true;
    waveio::waveOutReset(WaveOut);
    platform::ProcessPostedMessages();
    if (waveio::waveOutClose(WaveOut) != waveio::WaveResult::Ok) delete WaveOut;
    Resetting = false;
  }
  WaveOut = nullptr;
  QueuedBuffers = 0;
  const waveio::WaveResult opened =
      waveio::waveOutOpen(&WaveOut, waveio::WAVE_MAPPER, WaveFormat.get(), &window_);
  BlocksDone = 0;
  if (opened != waveio::WaveResult::Ok) {
    WaveOut = nullptr;
    platform::userInteraction().messageBox(this, QStringLiteral("Wave Device open failed"),
                                           QString::fromLatin1(platform::kProgramTitle),
                                           platform::MB_OK);
  }
  AudioFailed = opened != waveio::WaveResult::Ok;
}

int VMPlayer::Init(QWidget* dc) {
  EndPlayback();
  Stopping = false;
  Resetting = false;
  Paused = false;
  AudioFailed = false;
  FrameCount = 0;
  AtStart = true;
  NextBlock = 0;
  FrameIndex = 0;
  if (VideoData == nullptr) return -2;
  TargetDC = dc;
  if (!NoDraw && !DrawDib.open()) return -3;
  BitmapHeader = platform::BitmapInfoHeader::rgb24(PictureWidth, PictureHeight);
  BitmapHeader.biSizeImage = 0;
  if (!NoDraw) {
    DrawDib.begin(BitmapHeader, PictureWidth, PictureHeight, PictureWidth, PictureHeight,
                  platform::DDF_BACKGROUNDPAL);
    if (auto* canvas = platform::DrawDibCanvas::of(TargetDC)) canvas->clear();
  }
  InitialVideoFrame();
  // Video data without a single whole frame record plays nothing.
  if (FrameCount == 0) return -2;
  if (AudioData) {
    InitialAudioFrame();
    // Sound shorter than one buffer would never report an end: it is not played.
    if (!AudioFailed && AudioBlockCount == 0) AudioFailed = true;
  } else {
    AudioFailed = true;
  }
  if (AudioFailed) {
    if (WaveOut) WaitAllHeaderDone();
    FreeWaveHeaders();
    AudioData = nullptr;
    Paused = true;
    StartPlayingThread(VideoThread, &VMThreadProc);
  } else {
    DrawSuspended = true;
    DrawFinished = false;
    StartPlayingThread(DrawThread, &ThreadDrawProc);
  }
  return 1;
}

int VMPlayer::InitExePlayer() {
  DrawDib.close();
  const int result = Init(this);
  if (result == -3)
    platform::userInteraction().messageBox(nullptr, QStringLiteral("Draw Dib Open Failed"),
                                           QStringLiteral("Error"), platform::MB_OK);
  return result == 1 ? 0 : result;
}

// ---- playing ---------------------------------------------------------------------------------

bool VMPlayer::Play(QWidget* dc) {
  const int result = Init(dc);
  update();
  if (result == 1) return Play();
  return result != 0;
}

bool VMPlayer::Play() {
  if (SoundMode()) {
    Resetting = true;
    if (WaveOut == nullptr) {
      BlocksDone = 0;
      NextBlock = 0;
      FrameIndex = 0;
      {
        std::lock_guard lock(work_);
        CurrentBits = nullptr;
        CurrentBitsSize = 0;
        Decoder = outside::BeginDecoder();
        DecodeFrame(0);
      }
      DrawFinished = false;
      InitialAudioFrame();
      PlayAudioFrame();
      update();
    } else if (Paused && AtStart) {
      Paused = false;
      WaitDrawThreadDone();
      DrawSuspended = true;
      // The thread before the seek may have reached the last picture's time and finished; the
      // new one has pictures to show again, and the next completion must release it.
      DrawFinished = false;
      {
        std::lock_guard lock(work_);
        const int index = FrameIndex.load();
        DrawPosition = ValidFrame(index) ? Frames[static_cast<size_t>(index)].AudioBlock - 1 : -1;
      }
      StartPlayingThread(DrawThread, &ThreadDrawProc);
      {
        std::lock_guard lock(work_);
        DecodeFrames(SeekStartFrame, FrameIndex.load());
      }
      AtStart = false;
      PlayAudioFrame();
    } else if (Paused) {
      Paused = false;
      waveio::waveOutRestart(WaveOut);
    } else {
      PlayAudioFrame();
    }
    Resetting = false;
  } else if (!Frames.empty()) {
    if (Paused) {
      Paused = false;
      if (AtStart) {
        const int index = std::clamp(FrameIndex.load(), 0, FrameCount - 1);
        ClockStartTick = clock_.tickCount() - Frames[static_cast<size_t>(index)].Time;
      } else {
        ClockStartTick = ClockStartTick.load() + (clock_.tickCount() - ClockLastTick.load());
      }
    } else {
      ClockStartTick = clock_.tickCount();
      FrameIndex = -1;
    }
    if (VideoThread) VideoThread->release();
  }
  AtStart = false;
  return true;
}

void VMPlayer::PlayAudioFrame() {
  const uint32_t s = _dwAUDIO_SAMPLE_SIZE.load();
  for (int attempt = 0; attempt < kRefillAttempts; ++attempt) {
    if (NextBlock >= AudioBlockCount || WaveOut == nullptr || AudioData == nullptr) return;
    waveio::WaveHeader* header = FindFreeHeader();
    if (header == nullptr) continue;
    const uint64_t from = static_cast<uint64_t>(NextBlock) * s;
    if (header->dwBufferLength < s || from + s > static_cast<uint64_t>(std::max(AudioLength, 0)))
      return;
    std::copy_n(AudioData + from, s, header->lpData);
    header->dwBufferLength = s;
    header->dwFlags = 0;
    header->dwLoops = 0;
    header->dwUser = static_cast<uintptr_t>(NextBlock);
    waveio::waveOutPrepareHeader(WaveOut, header);
    if (waveio::waveOutWrite(WaveOut, header) != waveio::WaveResult::Ok) {
      waveio::waveOutUnprepareHeader(WaveOut, header);
      header->dwFlags = 0;
      return;
    }
    ++QueuedBuffers;
    ++NextBlock;
  }
}

waveio::WaveHeader* VMPlayer::FindFreeHeader() {
  for (auto& header : WaveHeaders)
    if (header && header->dwFlags == 0) return header.get();
  return nullptr;
}

void VMPlayer::MM_WaveDone(platform::Message& message) {
  // A completion from another device, or for a header that is not one of ours (one from a
  // device closed since), is ignored.
  auto* device = reinterpret_cast<waveio::HWAVEOUT>(message.wParam);
  auto* header = reinterpret_cast<waveio::WaveHeader*>(message.lParam);
  if (WaveOut == nullptr || device != WaveOut) return;
  const bool ours = std::any_of(WaveHeaders.begin(), WaveHeaders.end(), [header](const auto& slot) {
    return slot && slot.get() == header;
  });
  if (!ours) return;
  --QueuedBuffers;
  ++BlocksDone;
  if (Stopping || Resetting) return;
  waveio::waveOutUnprepareHeader(WaveOut, header);
  header->dwFlags = 0;
  if (QueuedBuffers < kRefillBelow) PlayAudioFrame();
  // A completion already queued when Pause came counts its sound, but the pictures stay where
  // Pause left them until Play.
  if (DrawSuspended && !DrawFinished && !Paused) {
    DrawSuspended = false;
    if (DrawThread) DrawThread->release();
  }
  if (BlocksDone == AudioBlockCount) {
    Stopping = true;
    WaitAllHeaderDone();
    WaitDrawThreadDone();
    if (OnPlayEnd) OnPlayEnd(this);
    return;
  }
  // The drawing thread shows the pictures of this buffer's time now rather than at its next
  // look at the sound clock.
  if (DrawThread) DrawThread->wake();
}

void VMPlayer::PMDSPlayEnd(platform::Message& message) {
  if (message.wParam != generation_.load()) return;  // from a playback ended since
  if (OnPlayEnd) OnPlayEnd(this);
}

void VMPlayer::PMUpdatePos(platform::Message& message) {
  updatePending_ = false;
  if (message.wParam != generation_.load()) return;
  if (OnUpdatePos) OnUpdatePos(this);
}

void VMPlayer::RaiseFromThread(uint32_t message) {
  if (message == PM_UPDATEPOS && updatePending_.exchange(true)) return;  // one is on its way
  // Stamped with the playback the thread was started for: once Stop or a reload has begun, its
  // events no longer match and are dropped, even those posted while the thread is being ended.
  platform::PostMessage(&window_, message, threadGeneration_, 0);
}

void VMPlayer::Pause() {
  if (Paused) return;
  if (SoundMode()) {
    if (WaveOut) waveio::waveOutPause(WaveOut);
    SuspendDThread();
    DrawPosition = BlocksDone.load();
  } else {
    SuspendVThread();
  }
  Paused = true;
}

void VMPlayer::Stop() {
  ++generation_;
  if (SoundMode()) {
    // The drawing thread ends first, so the buffers the reset returns never move its pictures.
    WaitDrawThreadDone();
    Resetting = true;
    WaitAllHeaderDone();
    Resetting = false;
  } else {
    if (!Paused) SuspendVThread();
    Stopping = true;
    EndVideoThread();
  }
  AtStart = true;
}

void VMPlayer::SetVideoFrameIndex(int frame) {
  if (frame == FrameIndex.load()) return;
  if (!ValidFrame(frame)) return;  // callers pass 0 .. FrameCount - 1
  const int start = SeekPointAtOrBefore(Frames, frame);
  if (start >= 0) {
    int recorded = -1;
    {
      std::lock_guard lock(work_);
      H263DecompressReset(Decoder.get());
      SeekStartFrame = start;
      DecodeFrames(start, frame);
      recorded = Frames[static_cast<size_t>(frame)].AudioBlock;
    }
    update();
    if (SoundMode()) {
      Resetting = true;
      WaitAllHeaderDone();
      Resetting = false;
      InitialAudioFrame();
      // Never past the last buffer: a playback must have a buffer left to report its end.
      NextBlock = messagecore::SoundBufferAtFrame(recorded, AudioBlockCount, FrameCount, frame);
      BlocksDone = NextBlock;
    }
  }
  AtStart = true;
  FrameIndex = frame;
  if (OnUpdatePos) OnUpdatePos(this);
}

int VMPlayer::SyncVideoFrame(uint32_t clockTimeMs) {
  TargetTime = clockTimeMs;
  const int found = messagecore::NextDueFrame(Frames, FrameIndex.load(), clockTimeMs);
  if (found < 0) return -1;
  FrameIndex = found;
  const bool late = messagecore::IsLateFrame(Frames, found, clockTimeMs);
  if (StopDraw) return found;
  VMFrame& frame = Frames[static_cast<size_t>(found)];
  if (frame.AudioBlock == -1) frame.AudioBlock = BlocksDone.load();
  DecodeFrame(found);
  const bool draw = !NoDraw && !(late && SoundMode());
  if (draw) DrawCurrent(TargetDC);
  if (frameShown_) frameShown_(FrameShown{found, clockTimeMs, clock_.tickCount(), draw});
  if (!StopDraw) RaiseFromThread(PM_UPDATEPOS);
  return found;
}

// ---- ending and holding threads -------------------------------------------------------------

void VMPlayer::WaitAllHeaderDone() {
  if (WaveOut) {
    waveio::waveOutReset(WaveOut);
    const uint32_t started = clock_.tickCount();
    const auto realStart = std::chrono::steady_clock::now();
    while (QueuedBuffers > 0) {
      platform::ProcessPostedMessages();
      if (QueuedBuffers <= 0) break;
      const bool overdue =
          clock_.tickCount() - started > kResetGiveUpMs ||
          std::chrono::steady_clock::now() - realStart > std::chrono::milliseconds(kResetGiveUpMs);
      if (overdue) {
        waveio::waveOutReset(WaveOut);
        for (auto& header : WaveHeaders)
          if (header) waveio::waveOutUnprepareHeader(WaveOut, header.get());
        break;
      }
    }
    // A device that will not close still holds buffers: it is dropped with them before the
    // buffers are freed.
    if (waveio::waveOutClose(WaveOut) != waveio::WaveResult::Ok) delete WaveOut;
  }
  FreeWaveHeaders();
  WaveOut = nullptr;
  QueuedBuffers = 0;
  Stopping = false;
}

void VMPlayer::WaitDrawThreadDone() {
  if (!DrawThread) return;
  if (DrawSuspended) DrawSuspended = false;
  StopDraw = true;
  DrawThread->leave();
  DrawThread.reset();
}

void VMPlayer::SuspendDThread() {
  // Under the work lock the drawing thread is between two steps; the hold stops it before its
  // next one, so from here the UI thread has the decoder to itself.
  std::lock_guard lock(work_);
  if (DrawThread) DrawThread->hold();
  DrawSuspended = true;
}

void VMPlayer::SuspendVThread() {
  std::lock_guard lock(work_);
  if (VideoThread) VideoThread->hold();
}

int VMPlayer::ThreadDrawProc(VMPlayer* player) {
  PlayingThread& self = *player->DrawThread;
  if (!self.checkpoint()) return 0;  // created held: waits for the first buffer to return
  player->StopDraw = false;
  player->DrawFinished = false;
  while (!player->StopDraw && !self.leaving()) {
    if (!self.checkpoint()) break;
    if (!self.sleep(kDrawSleepMs)) break;
    std::unique_lock lock(player->work_);
    if (self.isHeld()) continue;
    const int blocks = player->BlocksDone.load();
    if (blocks == player->DrawPosition.load()) continue;
    player->DrawPosition = blocks;
    const uint32_t t = messagecore::SoundClockMs(blocks, _dSecPerHdr.load());
    while (!player->StopDraw && !self.isHeld() && !self.leaving()) {
      if (player->SyncVideoFrame(t) == -1) break;
      lock.unlock();  // lets the UI thread in between two pictures
      lock.lock();
    }
    if (self.isHeld() || player->StopDraw) continue;
    if (messagecore::ReachedLastFrame(player->Frames, t)) {
      player->DrawFinished = true;
      player->DrawSuspended = true;
      return 0;
    }
  }
  return 0;
}

int VMPlayer::VMThreadProc(VMPlayer* player) {
  PlayingThread& self = *player->VideoThread;
  if (!self.checkpoint()) return 0;  // created held: waits for the first Play()
  player->ClockStartTick = player->clock_.tickCount();
  player->FrameIndex = 0;
  player->StopDraw = false;
  while (!player->Stopping && !self.leaving()) {
    if (!self.checkpoint()) break;
    {
      std::lock_guard lock(player->work_);
      if (self.isHeld()) continue;
      const uint32_t now = player->clock_.tickCount();
      player->ClockLastTick = now;
      player->SyncVideoFrame(now - player->ClockStartTick.load());
      if (player->FrameIndex.load() == player->FrameCount - 1) {
        player->RaiseFromThread(PM_PLAYEND);
        return 0;
      }
    }
    if (!self.sleep(kVideoSleepMs)) break;
  }
  return 0;
}

// ---- painting and the first picture ---------------------------------------------------------

void VMPlayer::paintEvent(QPaintEvent*) {
  platform::Message message{platform::WM_PAINT, 0, 0, 0};
  window_.dispatch(message);
}

void VMPlayer::WM_Paint(platform::Message&) {
  std::lock_guard lock(work_);
  DrawCurrent(this);
}

bool VMPlayer::DecompressFirstFrame(const QString& videoFile, const QString& pictureFile, int width,
                                    int height) {
  H263DecodeRecord record;
  return player::DecompressFirstFrame(videoFile, pictureFile, width, height, record);
}

}  // namespace player
