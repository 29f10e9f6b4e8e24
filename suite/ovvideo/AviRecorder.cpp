/*
 * Records an AVI file through libavformat, with the muxer writing into a working file via the
 * State callbacks rather than through its own file I/O. start() builds the whole chain (working
 * file, AVI muxer, Motion JPEG encoder, optional PCM encoder, scaler) and writes the header;
 * addPicture() then converts, encodes and writes each picture, followed by whatever whole sound
 * packets have queued; finish() writes the remaining sound and the trailer, closes the file and
 * seals it if anything failed. Two mutexes are shared across threads: fileMutex_ between the muxer
 * callbacks and sealNow(), and soundMutex_ between the sound callback filling sound_ and
 * writeSound() draining it. start() must succeed before addPicture(), and finish() ends the
 * recording.
 */
#include "ovvideo/AviRecorder.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "ovvideo/BitmapInfo.h"
#include "workfiles/AviSeal.h"

namespace ovvideo {

namespace {
// Larger than any picture of a recording: each chunk reaches the file in one write.
constexpr int kIoBufferBytes = 4 * 1024 * 1024;
// Samples per sound packet; outside finish() only whole packets are written, so with 2500 samples
// queued, 2048 are written and 452 wait.
constexpr int kSoundPacketSamples = 1024;

}  // namespace

// One recording's muxer, encoders and file. It is made in start() and destroyed in release(); its
// address is the opaque pointer of the I/O callbacks, so it must live as long as io.
struct AviRecorder::State {
  std::mutex fileMutex;  // guards file and sealed against the sealing thread
  bool sealed = false;
  WorkingFile file;
  // seek() can move this back (the muxer rewrites its header at the end), so a write may land
  // inside bytes already in the file.
  int64_t position = 0;  // write position of the muxer in the file
  AVFormatContext* format = nullptr;
  AVIOContext* io = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  AVStream* videoStream = nullptr;
  AVStream* audioStream = nullptr;
  SwsContext* scaler = nullptr;
  AVFrame* picture = nullptr;
  AVPacket* packet = nullptr;
  // -1 so that the first picture's pts, 0, is accepted unchanged.
  int64_t lastPts = -1;
  int64_t soundPts = 0;
  bool headerWritten = false;

  // Write callback of the I/O context: returns size on success or a negative AVERROR. Once sealed
  // is set, every write fails, so nothing reaches the file while it is being sealed.
  static int writePacket(void* opaque, uint8_t* buf, int size) {
    State* s = static_cast<State*>(opaque);
    std::lock_guard<std::mutex> lock(s->fileMutex);
    if (s->sealed) return AVERROR(EIO);
    int64_t written = 0;
    // Bytes inside what exists are overwritten; the rest is appended.
    if (s->position < s->file.size()) {
      // With the file 1000 bytes long, position 900 and size 300: 100 bytes are overwritten, 200
      // appended, and position becomes 1200.
      const int64_t inside = std::min<int64_t>(size, s->file.size() - s->position);
      if (!s->file.overwrite(s->position, buf, static_cast<std::size_t>(inside)))
        return AVERROR(EIO);
      written = inside;
    }
    if (written < size) {
      // A failed append is reported to the muxer as ENOSPC.
      if (!s->file.append(buf + written, static_cast<std::size_t>(size - written)))
        return AVERROR(ENOSPC);
    }
    s->position += size;
    return size;
  }

  // AVSEEK_FORCE is dropped and AVSEEK_SIZE only reports the size. Targets past the end are
  // refused, so no gap is ever made, but the end itself is allowed (for appending).
  static int64_t seek(void* opaque, int64_t offset, int whence) {
    State* s = static_cast<State*>(opaque);
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE) return s->file.size();
    int64_t target = offset;
    if (whence == SEEK_CUR)
      target = s->position + offset;
    else if (whence == SEEK_END)
      target = s->file.size() + offset;
    if (target < 0 || target > s->file.size()) return AVERROR(EINVAL);
    s->position = target;
    return target;
  }
};

AviRecorder::AviRecorder() = default;

// A recording still running gets finish() first, so its sound and trailer are written before the
// state is freed.
AviRecorder::~AviRecorder() {
  if (running_) finish();
  release();
}

QString AviRecorder::path() const { return QDir(settings_.folder).filePath(kFile); }

// Does nothing without state, so start(), every failure path and the destructor can all call it.
// The I/O buffer is freed separately because avio_context_free does not free it.
void AviRecorder::release() {
  if (!s_) return;
  if (s_->packet) av_packet_free(&s_->packet);
  if (s_->picture) av_frame_free(&s_->picture);
  if (s_->scaler) sws_freeContext(s_->scaler);
  if (s_->video) avcodec_free_context(&s_->video);
  if (s_->audio) avcodec_free_context(&s_->audio);
  if (s_->format) avformat_free_context(s_->format);
  if (s_->io) {
    av_freep(&s_->io->buffer);
    avio_context_free(&s_->io);
  }
  s_->file.close();
  s_.reset();
}

platform::Status AviRecorder::start(const Settings& settings) {
  if (running_) return platform::Status::failure("A recording is already running.");
  release();
  settings_ = settings;
  // The rate is held to 1..60: 0 becomes 1 and 90 becomes 60.
  settings_.frameRate = std::clamp(settings.frameRate, 1, 60);
  writeFailed_ = false;
  sound_.clear();
  s_ = std::make_unique<State>();
  // Every failure in start() goes through this, so a failed start leaves no state behind.
  auto fail = [this](const QString& text) {
    release();
    return platform::Status::failure(text);
  };
  const int w = settings.size.width();
  const int h = settings.size.height();
  // Both sides must be even because YUV 4:2:0 halves them for colour; 321x240 is refused.
  if (w < 16 || h < 16 || (w % 2) || (h % 2)) return fail("The picture size cannot be recorded.");
  s_->file.setSyncInterval(settings.syncInterval);
  if (platform::Status s = s_->file.open(path(), settings.space); !s) return fail(s.error());

  if (avformat_alloc_output_context2(&s_->format, nullptr, "avi", nullptr) < 0)
    return fail("No AVI writer.");
  // Once avio_alloc_context succeeds, the buffer belongs to io and is freed in release(); it is
  // freed here only when that call fails.
  auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferBytes));
  s_->io = avio_alloc_context(buffer, kIoBufferBytes, 1, s_.get(), nullptr, &State::writePacket,
                              &State::seek);
  if (!s_->io) {
    av_free(buffer);
    return fail("No AVI writer.");
  }
  s_->format->pb = s_->io;
  // With custom I/O the format context does not close pb; release() frees it.
  s_->format->flags |= AVFMT_FLAG_CUSTOM_IO;

  const AVCodec* mjpeg = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
  if (!mjpeg) return fail("No picture encoder.");
  s_->video = avcodec_alloc_context3(mjpeg);
  s_->video->width = w;
  s_->video->height = h;
  s_->video->pix_fmt = AV_PIX_FMT_YUVJ420P;
  s_->video->time_base = AVRational{1, settings_.frameRate};
  s_->video->framerate = AVRational{settings_.frameRate, 1};
  s_->video->flags |= AV_CODEC_FLAG_QSCALE;
  // QSCALE with FF_QP2LAMBDA * 4 encodes every picture at the fixed quantizer 4.
  s_->video->global_quality = FF_QP2LAMBDA * 4;
  if (s_->format->oformat->flags & AVFMT_GLOBALHEADER)
    s_->video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(s_->video, mjpeg, nullptr) < 0)
    return fail("The picture encoder does not open.");
  s_->videoStream = avformat_new_stream(s_->format, nullptr);
  avcodec_parameters_from_context(s_->videoStream->codecpar, s_->video);
  s_->videoStream->time_base = s_->video->time_base;
  s_->videoStream->avg_frame_rate = s_->video->framerate;

  if (settings.audio) {
    const AVCodec* pcm = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
    if (!pcm) return fail("No sound encoder.");
    s_->audio = avcodec_alloc_context3(pcm);
    s_->audio->sample_fmt = AV_SAMPLE_FMT_S16;
    s_->audio->sample_rate = kSoundRate;
    av_channel_layout_default(&s_->audio->ch_layout, 1);
    s_->audio->time_base = AVRational{1, kSoundRate};
    if (avcodec_open2(s_->audio, pcm, nullptr) < 0) return fail("The sound encoder does not open.");
    s_->audioStream = avformat_new_stream(s_->format, nullptr);
    avcodec_parameters_from_context(s_->audioStream->codecpar, s_->audio);
    s_->audioStream->time_base = s_->audio->time_base;
  }

  if (avformat_write_header(s_->format, nullptr) < 0)
    return fail("The AVI header cannot be written.");
  s_->headerWritten = true;
  // Pushes the header to the file at once, not with the first picture.
  avio_flush(s_->io);
  s_->scaler = sws_getContext(w, h, AV_PIX_FMT_BGR24, w, h, AV_PIX_FMT_YUVJ420P, SWS_BILINEAR,
                              nullptr, nullptr, nullptr);
  s_->picture = av_frame_alloc();
  s_->packet = av_packet_alloc();
  if (!s_->scaler || !s_->picture || !s_->packet) return fail("Out of memory.");
  s_->picture->format = AV_PIX_FMT_YUVJ420P;
  s_->picture->width = w;
  s_->picture->height = h;
  if (av_frame_get_buffer(s_->picture, 0) < 0) return fail("Out of memory.");

  if (settings.audio) {
    // The callback runs on the sound thread and only appends to sound_ under soundMutex_: bytes /
    // 2 samples are taken, so an odd trailing byte is dropped.
    const bool sound = startSound(
        waveio::WaveFormat::pcm(kSoundRate, 16, 1),
        [this](const uint8_t* data, uint32_t bytes) {
          std::lock_guard<std::mutex> lock(soundMutex_);
          const std::size_t count = bytes / 2;
          const std::size_t old = sound_.size();
          sound_.resize(old + count);
          std::memcpy(sound_.data() + old, data, count * 2);
        },
        0);
    if (!sound) return fail(kSoundDoesNotRecord);
  }
  // Set before markStarted so that finish() on its failure path finds a running recording to end.
  running_ = true;
  if (platform::Status s = markStarted(workfiles::RecordingKind::Avi, settings_); !s) {
    finish();
    return s;
  }
  return platform::Status::success();
}

// Each chunk goes to the file as it is made, in one write: a killed recording loses at most the
// chunk being written. The pictures and the sound come in time order from addPicture, so the
// muxer's own interleaving (which holds chunks back) is not needed.
bool AviRecorder::writePacket() {
  // writeFailed_ makes finish() skip the sound and the trailer and report the failure.
  if (av_write_frame(s_->format, s_->packet) < 0) {
    writeFailed_ = true;
    return false;
  }
  // The flush pushes the chunk through State::writePacket now; that callback's errors show only in
  // io->error.
  avio_flush(s_->io);
  if (s_->io->error < 0) {
    writeFailed_ = true;
    return false;
  }
  return true;
}

void AviRecorder::sealNow() {
  if (!s_) return;
  // The lock is held while sealing, so no muxer write can slip in between marking the state sealed
  // and sealing the file.
  std::lock_guard<std::mutex> lock(s_->fileMutex);
  s_->sealed = true;
  (void)workfiles::SealAvi(path());
}

platform::Status AviRecorder::writeSound(bool all) {
  if (!s_->audio) return platform::Status::success();
  std::vector<int16_t> samples;
  {
    std::lock_guard<std::mutex> lock(soundMutex_);
    const std::size_t take =
        all ? sound_.size() : sound_.size() / kSoundPacketSamples * kSoundPacketSamples;
    // The samples are copied and erased under the lock, so encoding does not hold up the sound
    // thread.
    samples.assign(sound_.begin(), sound_.begin() + static_cast<std::ptrdiff_t>(take));
    sound_.erase(sound_.begin(), sound_.begin() + static_cast<std::ptrdiff_t>(take));
  }
  for (std::size_t at = 0; at < samples.size(); at += kSoundPacketSamples) {
    const int count =
        static_cast<int>(std::min<std::size_t>(kSoundPacketSamples, samples.size() - at));
    AVFrame* frame = av_frame_alloc();
    frame->format = AV_SAMPLE_FMT_S16;
    frame->sample_rate = kSoundRate;
    av_channel_layout_default(&frame->ch_layout, 1);
    frame->nb_samples = count;
    if (av_frame_get_buffer(frame, 0) < 0) {
      av_frame_free(&frame);
      return platform::Status::failure("Out of memory.");
    }
    std::memcpy(frame->data[0], samples.data() + at, static_cast<std::size_t>(count) * 2);
    // The sound time base is 1/11025, so pts counts samples: after two 1024-sample packets, the
    // next pts is 2048.
    frame->pts = s_->soundPts;
    s_->soundPts += count;
    int r = avcodec_send_frame(s_->audio, frame);
    av_frame_free(&frame);
    // Drains every packet the encoder has ready; receive returns a negative value when none is
    // left, ending the loop.
    while (r >= 0) {
      r = avcodec_receive_packet(s_->audio, s_->packet);
      if (r < 0) break;
      av_packet_rescale_ts(s_->packet, s_->audio->time_base, s_->audioStream->time_base);
      s_->packet->stream_index = s_->audioStream->index;
      if (!writePacket()) return platform::Status::failure("Disk full.");
    }
  }
  return platform::Status::success();
}

platform::Status AviRecorder::addPicture(const uint8_t* bits, std::size_t length, uint32_t timeMs,
                                         uint32_t& compressedBytes) {
  compressedBytes = 0;
  if (!running_) return platform::Status::failure("No recording is running.");
  const int w = settings_.size.width();
  const int h = settings_.size.height();
  const std::size_t rowBytes = DibRowBytes(w);
  if (length < rowBytes * static_cast<std::size_t>(h))
    return platform::Status::failure("Picture too short.");
  // Milliseconds rounded to frames: 1234 ms at 15 fps gives (18510 + 500) / 1000 = 19.
  int64_t pts = (static_cast<int64_t>(timeMs) * settings_.frameRate + 500) / 1000;
  // Two pictures rounding to the same frame (both 19) get 19 and 20, keeping video pts strictly
  // increasing.
  if (pts <= s_->lastPts) pts = s_->lastPts + 1;
  s_->lastPts = pts;
  // The encoder may still hold the previous buffer; this gives the scaler a buffer of its own to
  // write.
  if (av_frame_make_writable(s_->picture) < 0) return platform::Status::failure("Out of memory.");
  // Bottom-up rows: start at the last row and walk backwards.
  const uint8_t* src[1] = {bits + rowBytes * static_cast<std::size_t>(h - 1)};
  const int srcStride[1] = {-static_cast<int>(rowBytes)};
  sws_scale(s_->scaler, src, srcStride, 0, h, s_->picture->data, s_->picture->linesize);
  s_->picture->pts = pts;
  int r = avcodec_send_frame(s_->video, s_->picture);
  while (r >= 0) {
    r = avcodec_receive_packet(s_->video, s_->packet);
    if (r < 0) break;
    compressedBytes += static_cast<uint32_t>(s_->packet->size);
    av_packet_rescale_ts(s_->packet, s_->video->time_base, s_->videoStream->time_base);
    s_->packet->stream_index = s_->videoStream->index;
    if (!writePacket()) return platform::Status::failure("Disk full.");
  }
  // Only whole sound packets are written here; the rest waits for the next picture or finish().
  return writeSound(false);
}

platform::Status AviRecorder::finish() {
  stopSealing();
  // When endRunning() reports nothing running, there is nothing to write and the call succeeds.
  if (!endRunning()) return platform::Status::success();
  platform::Status result = platform::Status::success();
  if (!writeFailed_) {
    result = writeSound(true);
    if (result && av_write_trailer(s_->format) < 0)
      result = platform::Status::failure("Disk full.");
    if (result) {
      avio_flush(s_->io);
      if (s_->io->error < 0) result = platform::Status::failure("Disk full.");
    }
  }
  // A write failure from an earlier addPicture() makes finish() fail even when its own steps
  // succeeded.
  if (writeFailed_ && result) result = platform::Status::failure("Disk full.");
  // Taken before close(), so only a muxing failure leads to sealing, not a failure to close.
  const bool cut = !result;
  platform::Status closed = s_->file.close();
  if (result && !closed) result = closed;
  // The file is closed and the muxer freed before SealAvi works on the path.
  release();
  // What reached the disk stays a whole AVI that knows its length.
  if (cut) {
    const std::shared_ptr<DiskSpace> space = settings_.space;
    // With no DiskSpace any growth is allowed; otherwise space->take decides.
    const auto take = [space](int64_t bytes) { return !space || space->take(bytes); };
    if (const platform::Status sealed = workfiles::SealAvi(path(), take).error(); !sealed)
      result = platform::Status::failure(result.error() + u' ' + sealed.error());
  }
  // markStopped() is always called; its failure is returned only when nothing failed before.
  if (platform::Status m = markStopped(); result && !m) result = m;
  return result;
}

}  // namespace ovvideo
