/*
 * Plays a WAV file, or the pictures and sound of a media file read through the FFmpeg libraries,
 * and reports the end of commands through OnNotify. A WAV's sound is read whole. For other files
 * VideoDecoder decodes the pictures on demand, while the first sound stream is decoded up front
 * into 16-bit PCM. While playing, a timer of the player's clock calls OnTick, which keeps up to
 * eight 50 ms buffers written to the wave device, works out the position from the clock held to
 * the sound the device has returned, and shows the picture due. Open, Close, Play, Pause and Stop
 * each take the armed notification flag; a play's notification waits until its end or until a
 * later command cuts it.
 */
#include "player/media/TMediaPlayer.h"

#include <QFile>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "outside/CodecLog.h"
#include "outside/WaveLibrary.h"
#include "platform/DrawDibCanvas.h"

namespace player {

namespace {

constexpr qint64 kLargestWav = qint64(256) << 20;    // bytes read from a WAV file
constexpr size_t kLargestSound = size_t(512) << 20;  // bytes of an AVI's decoded sound
constexpr uint32_t kPacketsPerProgress = 64;         // packets read between progress reports
constexpr int kBufferMs = 50;                        // sound per written buffer
constexpr size_t kBuffersAhead = 8;                  // buffers kept written ahead

// llround rounds halves away from zero: 33.5 gives 34.
int64_t RoundMs(double ms) { return static_cast<int64_t>(std::llround(ms)); }

}  // namespace

// ---- the pictures of an AVI ---------------------------------------------------------------------

// Decodes the pictures of a file in order, going back (or far ahead) by seeking to the key
// picture before the wanted time; keeps the picture due at the last asked time as an image.
class TMediaPlayer::VideoDecoder {
 public:
  // Each of these frees accepts a null, so a decoder whose open stopped half way is freed the same
  // way.
  ~VideoDecoder() {
    av_frame_free(&pending_);
    av_frame_free(&current_);
    av_packet_free(&packet_);
    sws_freeContext(scaler_);
    avcodec_free_context(&codec_);
    avformat_close_input(&format_);
  }

  // Each failing step sets error and returns, leaving what was already made to the destructor.
  bool open(const QByteArray& path, QString& error) {
    if (avformat_open_input(&format_, path.constData(), nullptr, nullptr) < 0) {
      error = QStringLiteral("cannot open the file");
      return false;
    }
    if (avformat_find_stream_info(format_, nullptr) < 0) {
      error = QStringLiteral("cannot read the file's streams");
      return false;
    }
    index_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index_ < 0) {
      error = QStringLiteral("the file has no pictures");
      return false;
    }
    AVStream* stream = format_->streams[index_];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) {
      error = QStringLiteral("no decoder for the file's pictures");
      return false;
    }
    codec_ = avcodec_alloc_context3(codec);
    if (!codec_ || avcodec_parameters_to_context(codec_, stream->codecpar) < 0) {
      error = QStringLiteral("cannot prepare the picture decoder");
      return false;
    }
    codec_->pkt_timebase = stream->time_base;
    if (avcodec_open2(codec_, codec, nullptr) < 0) {
      error = QStringLiteral("cannot open the picture decoder");
      return false;
    }
    width_ = codec_->width;
    height_ = codec_->height;
    pending_ = av_frame_alloc();
    current_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (width_ <= 0 || height_ <= 0 || !pending_ || !current_ || !packet_) {
      error = QStringLiteral("the pictures have no size");
      return false;
    }
    streamStart_ = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    const AVRational rate =
        stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    // 25/1 pictures a second give 40 ms, 30000/1001 give 33, and no rate gives 66 ms. This is the
    // step for pictures without a timestamp.
    frameMs_ =
        rate.num > 0 && rate.den > 0 ? std::max(1, int(RoundMs(1000.0 * rate.den / rate.num))) : 66;
    return true;
  }

  int width() const { return width_; }
  int height() const { return height_; }
  // Length of the file (the longest stream), ms.
  int lengthMs() const {
    // The container's duration is in microseconds, hence the division by 1000.
    if (format_->duration > 0 && format_->duration != AV_NOPTS_VALUE)
      return int(RoundMs(format_->duration / 1000.0));
    AVStream* stream = format_->streams[index_];
    if (stream->duration > 0)
      return int(av_rescale_q(stream->duration, stream->time_base, AVRational{1, 1000}));
    return 0;
  }
  const QImage& picture() const { return image_; }

  // Makes the picture shown at `ms` the current one; true when the current picture changed.
  bool showAt(int ms) {
    // Going back, or more than 3 s past the current picture, seeks; anything else decodes forward.
    if (currentMs_ >= 0 && (ms < currentMs_ || ms > currentMs_ + 3000)) seek(ms);
    bool changed = false;
    // With the current picture at 1000 ms and one every 40 ms, showAt(1100) takes 1040 and 1080
    // and leaves 1120 pending.
    for (;;) {
      if (!havePending_ && !decodeNext()) break;
      // After a seek the first picture is taken even when it is due after ms, so a picture shows
      // at once.
      if (pendingMs_ > ms && currentMs_ >= 0) break;
      av_frame_unref(current_);
      av_frame_move_ref(current_, pending_);
      currentMs_ = pendingMs_;
      havePending_ = false;
      changed = true;
    }
    // Only the last picture taken is converted.
    if (changed) convert();
    return changed;
  }

 private:
  void seek(int ms) {
    AVStream* stream = format_->streams[index_];
    const int64_t target = streamStart_ + av_rescale_q(ms, AVRational{1, 1000}, stream->time_base);
    // AVSEEK_FLAG_BACKWARD lands on the key picture at or before the target, which the forward
    // decode in showAt then passes; a failed seek goes back to the stream's start.
    if (av_seek_frame(format_, index_, target, AVSEEK_FLAG_BACKWARD) < 0)
      av_seek_frame(format_, index_, streamStart_, AVSEEK_FLAG_BACKWARD);
    // Flushing drops the pictures the decoder held from before the seek. Setting currentMs_ and
    // lastMs_ to -1 lets the times restart from the new pictures.
    avcodec_flush_buffers(codec_);
    havePending_ = false;
    flushed_ = false;
    currentMs_ = -1;
    lastMs_ = -1;
  }

  // Decodes the next picture into pending_; false at the end of the pictures.
  bool decodeNext() {
    for (;;) {
      const int received = avcodec_receive_frame(codec_, pending_);
      if (received == 0) {
        const int64_t pts = pending_->best_effort_timestamp;
        // A picture without a timestamp comes frameMs_ after the last one, and the first such
        // picture is at 0.
        int ms = lastMs_ < 0 ? 0 : lastMs_ + frameMs_;
        if (pts != AV_NOPTS_VALUE)
          ms = int(av_rescale_q(pts - streamStart_, format_->streams[index_]->time_base,
                                AVRational{1, 1000}));
        // Times only rise: two pictures both stamped 40 become 40 and 41.
        if (ms <= lastMs_) ms = lastMs_ + 1;
        pendingMs_ = lastMs_ = std::max(ms, 0);
        havePending_ = true;
        return true;
      }
      if (received != AVERROR(EAGAIN)) return false;  // the end, or a decoder that gave up
      if (flushed_) return false;
      const int read = av_read_frame(format_, packet_);
      if (read < 0) {
        // At the end of the file, an empty packet makes the decoder give out the pictures it still
        // holds; after that, EAGAIN means none are left.
        avcodec_send_packet(codec_, nullptr);
        flushed_ = true;
        continue;
      }
      if (packet_->stream_index == index_)
        avcodec_send_packet(codec_, packet_);  // damaged ones are skipped
      av_packet_unref(packet_);
    }
  }

  void convert() {
    // Scales to the size the decoder opened with, so a picture whose size changes mid-stream still
    // fills image_.
    scaler_ = sws_getCachedContext(scaler_, current_->width, current_->height,
                                   AVPixelFormat(current_->format), width_, height_,
                                   AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler_) return;
    if (image_.size() != QSize(width_, height_))
      image_ = QImage(width_, height_, QImage::Format_RGB888);
    uint8_t* planes[4] = {image_.bits(), nullptr, nullptr, nullptr};
    // The scaler writes rows at the QImage's own stride, which may be wider than 3 × width.
    int strides[4] = {int(image_.bytesPerLine()), 0, 0, 0};
    sws_scale(scaler_, current_->data, current_->linesize, 0, current_->height, planes, strides);
  }

  AVFormatContext* format_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  SwsContext* scaler_ = nullptr;
  AVFrame* pending_ = nullptr;
  AVFrame* current_ = nullptr;
  AVPacket* packet_ = nullptr;
  int index_ = -1;
  int width_ = 0, height_ = 0;
  int64_t streamStart_ = 0;
  int frameMs_ = 66;
  bool havePending_ = false;
  bool flushed_ = false;
  int pendingMs_ = 0;
  int currentMs_ = -1;  // time of the current picture; -1: none since the last seek
  int lastMs_ = -1;
  QImage image_;
};

// ---- what an open file holds
// ----------------------------------------------------------------------

struct TMediaPlayer::Media {
  int lengthMs = 0;
  bool hasSound = false;
  outside::WaveFormat format;
  std::vector<uint8_t> sound;  // in `format`, whole blocks
  std::unique_ptr<VideoDecoder> video;

  uint64_t frames() const { return format.framesIn(sound.size()); }
  int framesToMs(uint64_t frames) const {
    // 8000 frames at 8000 Hz give 1000 ms.
    return int(RoundMs(frames * 1000.0 / format.nSamplesPerSec));
  }
  // Sample frames per block: 320 for GSM 6.10, 1 for PCM.
  uint64_t framesPerBlock() const { return format.isGsm610() ? 320 : 1; }
};

// Held through a unique_ptr in written_, so the header and bytes keep their addresses while the
// device has the buffer.
struct TMediaPlayer::SoundBuffer {
  outside::WaveHeader header;
  std::vector<uint8_t> bytes;
  uint64_t frames = 0;
};

namespace {

// The sound of a WAV file image: its format and its data cut to whole blocks.
bool ReadWav(const QByteArray& image, outside::WaveFormat& format, std::vector<uint8_t>& sound,
             QString& error) {
  outside::WavFile::Layout layout;
  const auto* bytes = reinterpret_cast<const uint8_t*>(image.constData());
  if (!outside::WavFile::parse(bytes, size_t(image.size()), layout)) {
    error = QStringLiteral("not a readable WAV file");
    return false;
  }
  if (!layout.format.supported()) {
    error = QStringLiteral("the WAV file's sound format is not supported");
    return false;
  }
  format = layout.format;
  // The bytes of a partial last block are dropped: 1000 data bytes with a block align of 65 keep
  // 975.
  const size_t whole = layout.dataBytes / format.nBlockAlign * format.nBlockAlign;
  sound.assign(bytes + layout.dataOffset, bytes + layout.dataOffset + whole);
  return true;
}

// The first sound stream of a media file as 16-bit PCM (mono or stereo, at its own rate where
// the device can play it), telling how far through the file it got. False when it has none or it
// cannot be decoded.
bool DecodeSound(const QByteArray& path, outside::WaveFormat& format, std::vector<uint8_t>& sound,
                 const std::function<void(double)>& progress) {
  AVFormatContext* input = nullptr;
  if (avformat_open_input(&input, path.constData(), nullptr, nullptr) < 0) return false;
  AVCodecContext* codec = nullptr;
  SwrContext* resampler = nullptr;
  AVFrame* frame = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  bool ok = false;
  int index = -1;
  const AVCodec* decoder = nullptr;
  if (frame && packet && avformat_find_stream_info(input, nullptr) >= 0 &&
      (index = av_find_best_stream(input, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0)) >= 0 &&
      decoder && (codec = avcodec_alloc_context3(decoder)) &&
      avcodec_parameters_to_context(codec, input->streams[index]->codecpar) >= 0 &&
      avcodec_open2(codec, decoder, nullptr) >= 0 && codec->sample_rate > 0) {
    // More than two channels are mixed down to stereo. Rates outside 8000..96000 are resampled to
    // the nearer bound, so 4000 Hz plays at 8000.
    const int channels = codec->ch_layout.nb_channels >= 2 ? 2 : 1;
    const int rate = std::clamp(codec->sample_rate, 8000, 96000);
    AVChannelLayout layout;
    av_channel_layout_default(&layout, channels);
    if (swr_alloc_set_opts2(&resampler, &layout, AV_SAMPLE_FMT_S16, rate, &codec->ch_layout,
                            codec->sample_fmt, codec->sample_rate, 0, nullptr) >= 0 &&
        swr_init(resampler) >= 0) {
      format = outside::WaveFormat::pcm(uint32_t(rate), 16, uint16_t(channels));
      ok = true;
      auto take = [&](uint8_t** data, int count) {
        // swr_get_out_samples gives the most samples this input, together with what the resampler
        // holds, can yield. The vector grows by that much and shrinks back to what swr_convert
        // wrote.
        const int room = swr_get_out_samples(resampler, count);
        if (room <= 0) return;
        const size_t at = sound.size();
        const size_t bytes = size_t(room) * format.nBlockAlign;
        // Passing kLargestSound stops the decoding and makes the whole sound fail.
        if (at + bytes > kLargestSound) {
          ok = false;
          return;
        }
        sound.resize(at + bytes);
        uint8_t* out = sound.data() + at;
        const int got =
            swr_convert(resampler, &out, room, const_cast<const uint8_t**>(data), count);
        sound.resize(at + size_t(std::max(got, 0)) * format.nBlockAlign);
      };
      auto drain = [&] {
        while (ok && avcodec_receive_frame(codec, frame) == 0) {
          take(frame->extended_data, frame->nb_samples);
          av_frame_unref(frame);
        }
      };
      const int64_t fileBytes = input->pb ? avio_size(input->pb) : 0;
      for (uint32_t packets = 1; ok && av_read_frame(input, packet) >= 0; ++packets) {
        if (packet->stream_index == index && avcodec_send_packet(codec, packet) >= 0) drain();
        av_packet_unref(packet);
        // Every 64 packets, the byte position divided by the file size is reported, but only when
        // the size is known.
        if (packets % kPacketsPerProgress == 0 && fileBytes > 0)
          progress(std::clamp(double(avio_tell(input->pb)) / double(fileBytes), 0.0, 1.0));
      }
      if (ok) {
        // The empty packet drains the decoder, and take(nullptr, 0) drains the samples the
        // resampler still holds.
        avcodec_send_packet(codec, nullptr);
        drain();
        take(nullptr, 0);
      }
    }
  }
  swr_free(&resampler);
  av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&codec);
  avformat_close_input(&input);
  return ok && !sound.empty();
}

bool IsWavImage(const QByteArray& head) {
  return head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WAVE";
}

}  // namespace

// ---- the player --------------------------------------------------------------------------------

TMediaPlayer::TMediaPlayer(QObject* parent, platform::Clock& clock)
    : QObject(parent), clock_(clock), timer_(clock.createTimer()) {
  // The timer runs only while playing; Play enables it.
  timer_->setInterval(kTickMs);
  timer_->onTimer = [this] { OnTick(); };
}

TMediaPlayer::~TMediaPlayer() {
  // Cleared first, so no notification reaches the owner while the player is torn down.
  OnNotify = nullptr;
  timer_->setEnabled(false);
  EndRun();
}

void TMediaPlayer::SetDisplay(QWidget* display) { display_ = display; }

bool TMediaPlayer::HasSound() const { return media_ && media_->hasSound; }
bool TMediaPlayer::HasVideo() const { return media_ && media_->video; }
QSize TMediaPlayer::VideoSize() const {
  return HasVideo() ? QSize(media_->video->width(), media_->video->height()) : QSize();
}

bool TMediaPlayer::TakeNotify() {
  // The command that takes the armed flag is the only one that answers it.
  const bool armed = notify_;
  notify_ = false;
  return armed;
}

// A play still waiting for its end is answered now: nvSuperseded when the new command asked for a
// notification of its own, nvAborted when it did not.
bool TMediaPlayer::CutPending(bool armed, TMPNotifyValues& value) {
  if (!pending_) return false;
  pending_ = false;
  value = armed ? TMPNotifyValues::nvSuperseded : TMPNotifyValues::nvAborted;
  return true;
}

// A cut answer replaces the command's own success, so a single call to OnNotify covers both.
void TMediaPlayer::Finish(bool armed, bool cut, TMPNotifyValues cutValue) {
  if (cut)
    RaiseNotify(cutValue);
  else if (armed)
    RaiseNotify(TMPNotifyValues::nvSuccessful);
}

void TMediaPlayer::RaiseNotify(TMPNotifyValues value) {
  notifyValue_ = value;
  if (OnNotify) OnNotify(this);
}

bool TMediaPlayer::Open() {
  const bool armed = TakeNotify();
  TMPNotifyValues cutValue{};
  const bool cut = CutPending(armed, cutValue);
  // The old media and its run go before the new file is tried, so a failed Open leaves the player
  // not ready.
  CloseMedia();
  error_.clear();
  auto media = std::make_unique<Media>();
  const QByteArray path = fileName_.toLocal8Bit();
  QFile file(fileName_);
  bool ok = false;
  if (!file.open(QIODevice::ReadOnly)) {
    error_ = QStringLiteral("cannot open %1").arg(fileName_);
  } else if (IsWavImage(file.peek(12))) {
    if (file.size() > kLargestWav) {
      error_ = QStringLiteral("%1 is too large").arg(fileName_);
    } else if (ReadWav(file.readAll(), media->format, media->sound, error_)) {
      media->hasSound = !media->sound.empty();
      media->lengthMs = media->framesToMs(media->frames());
      ok = true;
    }
  } else {
    file.close();
    outside::RouteCodecLog();
    auto video = std::make_unique<VideoDecoder>();
    if (video->open(path, error_)) {
      Media& m = *media;
      const LongStep readSound = [&path, &m](const std::function<void(double)>& progress) {
        m.hasSound = DecodeSound(path, m.format, m.sound, progress);
      };
      // When RunLongStep is set, it runs the sound decoding with a progress callback; otherwise
      // the decoding runs here without progress.
      if (RunLongStep)
        RunLongStep(readSound);
      else
        readSound([](double) {});
      // A file whose sound outlasts its pictures plays for the sound's length, and the other way
      // round.
      media->lengthMs =
          std::max(video->lengthMs(), media->hasSound ? media->framesToMs(media->frames()) : 0);
      media->video = std::move(video);
      ok = true;
    }
  }
  if (ok) {
    media_ = std::move(media);
    mode_ = TMPModes::mpStopped;
  } else if (error_.isEmpty()) {
    error_ = QStringLiteral("cannot play %1").arg(fileName_);
  }
  // Unlike Finish, this answers an armed notification with nvFailure when the file did not open.
  if (cut)
    RaiseNotify(cutValue);
  else if (armed)
    RaiseNotify(ok ? TMPNotifyValues::nvSuccessful : TMPNotifyValues::nvFailure);
  return ok;
}

void TMediaPlayer::CloseMedia() {
  timer_->setEnabled(false);
  EndRun();
  media_.reset();
  positionMs_ = 0;
  mode_ = TMPModes::mpNotReady;
}

void TMediaPlayer::Close() {
  const bool armed = TakeNotify();
  TMPNotifyValues cutValue{};
  const bool cut = CutPending(armed, cutValue);
  const bool wasOpen = media_ != nullptr;
  CloseMedia();
  // A Close with nothing open and no play waiting raises nothing.
  if (wasOpen || cut) Finish(armed, cut, cutValue);
}

void TMediaPlayer::Play() {
  const bool armed = TakeNotify();
  if (!media_) {
    if (armed) RaiseNotify(TMPNotifyValues::nvFailure);
    return;
  }
  TMPNotifyValues cutValue{};
  const bool cut = CutPending(armed, cutValue);
  if (mode_ == TMPModes::mpPaused && running_) {
    // Shifting startTick_ by the pause's length keeps ClockMs going from where it stopped. For a
    // run started at tick 1000, paused at 3000 and resumed at 5000, startTick_ becomes 3000.
    startTick_ += clock_.tickCount() - pausedTick_;
    if (device_) device_->restart();
  } else if (mode_ != TMPModes::mpPlaying) {
    // A play from the end starts over at 0.
    StartRun(positionMs_ >= media_->lengthMs ? 0 : positionMs_);
  }
  mode_ = TMPModes::mpPlaying;
  timer_->setEnabled(true);
  // Play's own notification comes at the end of the play, from OnTick, or when a later command
  // cuts it.
  pending_ = armed;
  if (cut) RaiseNotify(cutValue);
}

void TMediaPlayer::Pause() {
  if (mode_ == TMPModes::mpPaused) {
    // Resuming is a Play: it takes the armed notification itself.
    Play();
    return;
  }
  const bool armed = TakeNotify();
  if (!media_ || mode_ != TMPModes::mpPlaying) {
    // Pausing a player that is not playing succeeds without doing anything.
    if (armed && media_) RaiseNotify(TMPNotifyValues::nvSuccessful);
    return;
  }
  TMPNotifyValues cutValue{};
  const bool cut = CutPending(armed, cutValue);
  timer_->setEnabled(false);
  pausedTick_ = clock_.tickCount();
  if (device_) device_->pause();
  // Read before mode_ becomes paused, so Position still works it out from the running clock and
  // sound.
  positionMs_ = Position();
  mode_ = TMPModes::mpPaused;
  Finish(armed, cut, cutValue);
}

void TMediaPlayer::Stop() {
  const bool armed = TakeNotify();
  if (!media_) return;
  TMPNotifyValues cutValue{};
  const bool cut = CutPending(armed, cutValue);
  if (mode_ == TMPModes::mpPlaying || mode_ == TMPModes::mpPaused) {
    // Stop keeps the position, so the next Play goes on from here.
    positionMs_ = Position();
    timer_->setEnabled(false);
    EndRun();
    mode_ = TMPModes::mpStopped;
  }
  Finish(armed, cut, cutValue);
}

int TMediaPlayer::Length() const { return media_ ? media_->lengthMs : 0; }

int TMediaPlayer::ClockMs() const {
  const uint32_t now = mode_ == TMPModes::mpPaused ? pausedTick_ : clock_.tickCount();
  // Unsigned subtraction stays right across a wrap of the tick count: from 0xFFFFFFF0 to 0x10 is
  // 32 ms.
  return baseMs_ + int(now - startTick_);
}

int TMediaPlayer::SoundMs(bool& allReturned, int& headMs) const {
  // Buffers the device has returned are the ones written before those it still holds.
  const size_t held = device_->queuedCount();
  const size_t returned = written_.size() > held ? written_.size() - held : 0;
  uint64_t frames = framesReturned_;
  for (size_t i = 0; i < returned; ++i) frames += written_[i]->frames;
  // headMs is the length of the oldest buffer still held, the one playing now. At 8000 Hz with
  // 320-frame buffers from 0 ms, three written and two held, the result is 40 ms and headMs is 40.
  headMs = returned < written_.size() ? media_->framesToMs(written_[returned]->frames) : 0;
  allReturned = returned == written_.size() && nextByte_ >= media_->sound.size();
  return baseMs_ + media_->framesToMs(frames);
}

int TMediaPlayer::Position() const {
  if (!media_) return 0;
  if (!running_ || mode_ == TMPModes::mpPaused) return std::min(positionMs_, media_->lengthMs);
  int ms = ClockMs();
  if (device_) {
    // The clock, held within the buffer the device is playing; after the sound, the clock.
    bool allReturned = false;
    int headMs = 0;
    const int soundMs = SoundMs(allReturned, headMs);
    // In that example a clock at 120 ms is held to 80, and one at 10 to 40.
    ms = allReturned ? std::max(ms, soundMs) : std::clamp(ms, soundMs, soundMs + headMs);
  }
  return std::clamp(ms, 0, media_->lengthMs);
}

void TMediaPlayer::SetPosition(int ms) {
  if (!media_) return;
  ms = std::clamp(ms, 0, media_->lengthMs);
  if (mode_ == TMPModes::mpPlaying) {
    EndRun();
    StartRun(ms);
    return;
  }
  // A paused player loses its run here, so its next Play starts a new run from ms.
  EndRun();
  positionMs_ = ms;
  ShowPictureAt(ms);
}

void TMediaPlayer::StartRun(int fromMs) {
  EndRun();
  running_ = true;
  baseMs_ = fromMs;
  if (media_->hasSound) {
    const uint64_t perBlock = media_->framesPerBlock();
    // Sound starts on a whole block: GSM at 8000 Hz from 1010 ms gives frame 8080, which is cut to
    // 8000 (25 blocks) at byte 1625.
    const uint64_t frame =
        uint64_t(fromMs) * media_->format.nSamplesPerSec / 1000 / perBlock * perBlock;
    nextByte_ = size_t(frame / perBlock * media_->format.nBlockAlign);
    if (nextByte_ < media_->sound.size() &&
        outside::WaveOut::open(device_, outside::WAVE_MAPPER, media_->format, nullptr) ==
            outside::WaveResult::Ok) {
      // The clock starts where the sound does, 1000 ms in that example, so pictures and sound
      // agree.
      baseMs_ = media_->framesToMs(frame);
      framesReturned_ = 0;
      FillSound();
    } else {
      device_.reset();
      // Past the end of the sound, or with no device, the run goes on the clock alone; only a
      // device that failed to open sets error_.
      if (nextByte_ < media_->sound.size())
        error_ = QStringLiteral("the sound device did not open");
    }
  }
  // Read after the first buffers are written, so the time spent filling them does not count as
  // played.
  startTick_ = clock_.tickCount();
  ShowPictureAt(baseMs_);
}

void TMediaPlayer::EndRun() {
  // The position is saved first, while the device and buffers it is worked out from still exist.
  if (running_) positionMs_ = std::min(Position(), Length());
  if (device_) {
    device_->reset();  // every buffer comes back; the device no longer touches them
    device_->close();
    device_.reset();
  }
  // The buffers are freed only after the device is closed.
  written_.clear();
  nextByte_ = 0;
  framesReturned_ = 0;
  running_ = false;
}

void TMediaPlayer::FillSound() {
  if (!device_) return;
  const size_t held = device_->queuedCount();
  // Buffers the device has given back are the oldest ones. Their frames move into framesReturned_
  // so that SoundMs still counts them.
  while (written_.size() > held) {
    framesReturned_ += written_.front()->frames;
    written_.pop_front();
  }
  const outside::WaveFormat& format = media_->format;
  const uint64_t perBlock = media_->framesPerBlock();
  const uint64_t blocksPerBuffer =
      std::max<uint64_t>(1, uint64_t(format.nSamplesPerSec) * kBufferMs / 1000 / perBlock);
  const size_t bufferBytes = size_t(blocksPerBuffer * format.nBlockAlign);
  while (written_.size() < kBuffersAhead && nextByte_ < media_->sound.size()) {
    auto buffer = std::make_unique<SoundBuffer>();
    const size_t bytes = std::min(bufferBytes, media_->sound.size() - nextByte_);
    buffer->bytes.assign(media_->sound.begin() + ptrdiff_t(nextByte_),
                         media_->sound.begin() + ptrdiff_t(nextByte_ + bytes));
    buffer->frames = format.framesIn(bytes);
    buffer->header.lpData = buffer->bytes.data();
    buffer->header.dwBufferLength = uint32_t(bytes);
    if (device_->prepareHeader(&buffer->header) != outside::WaveResult::Ok ||
        device_->write(&buffer->header) != outside::WaveResult::Ok)
      break;
    nextByte_ += bytes;
    written_.push_back(std::move(buffer));
  }
}

void TMediaPlayer::OnTick() {
  if (mode_ != TMPModes::mpPlaying || !media_) return;
  FillSound();
  const int ms = Position();
  ShowPictureAt(ms);
  // The end: all the sound played, and the pictures' time up (a WAV ends with its sound).
  bool ended = ms >= media_->lengthMs;
  if (device_) {
    bool allReturned = false;
    int headMs = 0;
    SoundMs(allReturned, headMs);
    // With sound, the end needs every buffer back. A WAV ends with its sound, while a file with
    // pictures also waits for the position to reach its length.
    ended = allReturned && (ended || !media_->video);
  }
  if (!ended) return;
  timer_->setEnabled(false);
  EndRun();
  positionMs_ = media_->lengthMs;
  mode_ = TMPModes::mpStopped;
  if (pending_) {
    pending_ = false;
    RaiseNotify(TMPNotifyValues::nvSuccessful);
  }
}

void TMediaPlayer::ShowPictureAt(int ms) {
  if (!media_ || !media_->video) return;
  const bool changed = media_->video->showAt(ms);
  if (!display_ || media_->video->picture().isNull()) return;
  platform::DrawDibCanvas* canvas = platform::DrawDibCanvas::of(display_);
  // The canvas is made for the first picture, which is drawn at once; after that only a changed
  // picture is drawn.
  if (!canvas)
    canvas = new platform::DrawDibCanvas(display_);
  else if (!changed)
    return;
  const QImage& picture = media_->video->picture();
  canvas->put(picture, picture.rect(), picture.rect());
}

}  // namespace player
