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

namespace ovvideo {

namespace {
constexpr int kIoBufferBytes = 64 * 1024;
constexpr int kSoundPacketSamples = 1024;

uint32_t Le32(const char* p) {
  return uint32_t(uint8_t(p[0])) | uint32_t(uint8_t(p[1])) << 8 | uint32_t(uint8_t(p[2])) << 16 |
         uint32_t(uint8_t(p[3])) << 24;
}

QByteArray Le32Bytes(uint32_t v) {
  const char bytes[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
  return QByteArray(bytes, 4);
}

bool WriteAt(QFile& file, int64_t offset, const QByteArray& bytes) {
  return file.seek(offset) && file.write(bytes) == bytes.size();
}

// An AVI whose writing stopped midway (a full disk): the header holds no lengths yet, the
// pictures and sound end at the last piece that reached the disk, perhaps inside a chunk, and
// there is no index. Seal cuts it back to its last whole chunk, writes the lengths of what it
// holds into the header (in place, taking no space) and appends the index when the disk and
// `space` still take it; without room for the index the file still plays and has its length.
class CutAviSeal {
 public:
  explicit CutAviSeal(const QString& path) : file_(path) {}

  platform::Status seal(DiskSpace* space) {
    const auto failed = [](const char* why) {
      return platform::Status::failure(QString::fromLatin1(why));
    };
    if (!file_.open(QIODevice::ReadWrite)) return failed("The recording cannot be reopened.");
    size_ = file_.size();
    const QByteArray riff = readAt(0, 12);
    if (riff.size() < 12 || !riff.startsWith("RIFF") || riff.mid(8, 4) != "AVI ")
      return failed("Nothing of the recording reached the disk.");
    if (!findHeaders(12, size_, 0)) return failed("The recording has no picture list.");
    walkMovi();
    // Cut back to the last whole chunk; the header then says what the file holds.
    if (!file_.resize(moviEnd_)) return failed("The recording cannot be cut back.");
    size_ = moviEnd_;
    if (!writeLengths()) return failed("The recording's lengths cannot be written.");
    appendIndex(space);
    if (!WriteAt(file_, 4, Le32Bytes(uint32_t(size_ - 8))))
      return failed("The recording's size cannot be written.");
    if (!file_.flush()) return failed("The recording cannot be written.");
    return platform::Status::success();
  }

 private:
  struct Entry {
    uint32_t id;
    uint32_t offset;  // from the "movi" name, as the index counts
    uint32_t size;
  };

  QByteArray readAt(int64_t offset, int64_t length) {
    if (!file_.seek(offset)) return {};
    return file_.read(length);
  }

  // Finds the main header, each stream's header, the extended header and the picture list
  // among the chunks in [begin, end), descending into lists.
  bool findHeaders(int64_t begin, int64_t end, int depth) {
    for (int64_t at = begin; at + 8 <= end && depth < 4;) {
      const QByteArray head = readAt(at, 12);
      if (head.size() < 8) return moviStart_ > 0;
      const uint32_t length = Le32(head.constData() + 4);
      const int64_t next = at + 8 + length + (length & 1);
      const QByteArray id = head.left(4);
      if (id == "LIST" && head.size() == 12) {
        if (head.mid(8, 4) == "movi") {
          moviList_ = at;
          moviStart_ = at + 8;
          return true;
        }
        if (findHeaders(at + 12, std::min(next, end), depth + 1)) return true;
      } else if (id == "avih") {
        avih_ = at + 8;
      } else if (id == "strh" && length >= 48) {
        const QByteArray h = readAt(at + 8, 48);
        Stream stream;
        stream.header = at + 8;
        stream.sampleSize = Le32(h.constData() + 44);
        streams_.push_back(stream);
      } else if (id == "dmlh") {
        dmlh_ = at + 8;
      }
      at = next;
    }
    return moviStart_ > 0;
  }

  // Counts the whole chunks of the picture list; moviEnd_ is the end of the last one.
  void walkMovi() {
    moviEnd_ = moviStart_ + 4;
    for (int64_t at = moviEnd_; at + 8 <= size_;) {
      const QByteArray head = readAt(at, 8);
      if (head.size() < 8) break;
      const uint32_t length = Le32(head.constData() + 4);
      const int64_t next = at + 8 + length + (length & 1);
      if (next > size_) break;
      const char* id = head.constData();
      const bool streamChunk = id[0] >= '0' && id[0] <= '9' && id[1] >= '0' && id[1] <= '9';
      // Past the pictures and sound only the muxer's own chunks may lie in the list; anything
      // else (an index begun by a trailer that failed) ends it.
      if (!streamChunk && !head.startsWith("ix") && !head.startsWith("JUNK")) break;
      if (streamChunk) {
        const std::size_t index = std::size_t((id[0] - '0') * 10 + (id[1] - '0'));
        if (index < streams_.size()) {
          streams_[index].chunks += 1;
          streams_[index].bytes += length;
          entries_.push_back({Le32(id), uint32_t(at - moviStart_), length});
        }
      }
      moviEnd_ = next;
      at = next;
    }
  }

  bool writeLengths() {
    bool ok = WriteAt(file_, moviList_ + 4, Le32Bytes(uint32_t(moviEnd_ - moviList_ - 8)));
    const uint32_t pictures = streams_.empty() ? 0 : uint32_t(streams_[0].chunks);
    if (avih_ > 0) ok = ok && WriteAt(file_, avih_ + 16, Le32Bytes(pictures));
    if (dmlh_ > 0) ok = ok && WriteAt(file_, dmlh_, Le32Bytes(pictures));
    for (const Stream& stream : streams_) {
      const int64_t length =
          stream.sampleSize > 0 ? stream.bytes / stream.sampleSize : stream.chunks;
      ok = ok && WriteAt(file_, stream.header + 32, Le32Bytes(uint32_t(length)));
    }
    return ok;
  }

  void appendIndex(DiskSpace* space) {
    QByteArray index("idx1");
    index += Le32Bytes(uint32_t(entries_.size() * 16));
    for (const Entry& e : entries_) {
      index += Le32Bytes(e.id);
      index += Le32Bytes(0x10);  // every chunk starts a picture or sound of its own
      index += Le32Bytes(e.offset);
      index += Le32Bytes(e.size);
    }
    if (space && !space->take(index.size())) return;
    if (WriteAt(file_, size_, index) && file_.flush()) {
      size_ += index.size();
    } else {
      file_.resize(size_);  // no half index
    }
  }

  struct Stream {
    int64_t header = 0;
    uint32_t sampleSize = 0;
    int64_t chunks = 0;
    int64_t bytes = 0;
  };

  QFile file_;
  int64_t size_ = 0;
  int64_t avih_ = 0;
  int64_t dmlh_ = 0;
  int64_t moviList_ = 0;
  int64_t moviStart_ = 0;
  int64_t moviEnd_ = 0;
  std::vector<Stream> streams_;
  std::vector<Entry> entries_;
};
}  // namespace

struct AviRecorder::State {
  WorkingFile file;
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
  int64_t lastPts = -1;
  int64_t soundPts = 0;
  bool headerWritten = false;

  static int writePacket(void* opaque, uint8_t* buf, int size) {
    State* s = static_cast<State*>(opaque);
    int64_t written = 0;
    // Bytes inside what exists are overwritten; the rest is appended.
    if (s->position < s->file.size()) {
      const int64_t inside = std::min<int64_t>(size, s->file.size() - s->position);
      if (!s->file.overwrite(s->position, buf, static_cast<std::size_t>(inside)))
        return AVERROR(EIO);
      written = inside;
    }
    if (written < size) {
      if (!s->file.append(buf + written, static_cast<std::size_t>(size - written)))
        return AVERROR(ENOSPC);
    }
    s->position += size;
    return size;
  }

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

AviRecorder::~AviRecorder() {
  if (running_) finish();
  release();
}

QString AviRecorder::path() const { return QDir(settings_.folder).filePath(kFile); }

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
  settings_.frameRate = std::clamp(settings.frameRate, 1, 60);
  writeFailed_ = false;
  sound_.clear();
  s_ = std::make_unique<State>();
  auto fail = [this](const QString& text) {
    release();
    return platform::Status::failure(text);
  };
  const int w = settings.size.width();
  const int h = settings.size.height();
  if (w < 16 || h < 16 || (w % 2) || (h % 2)) return fail("The picture size cannot be recorded.");
  if (platform::Status s = s_->file.open(path(), settings.space); !s) return fail(s.error());

  if (avformat_alloc_output_context2(&s_->format, nullptr, "avi", nullptr) < 0)
    return fail("No AVI writer.");
  auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferBytes));
  s_->io = avio_alloc_context(buffer, kIoBufferBytes, 1, s_.get(), nullptr, &State::writePacket,
                              &State::seek);
  if (!s_->io) {
    av_free(buffer);
    return fail("No AVI writer.");
  }
  s_->format->pb = s_->io;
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
  running_ = true;
  return platform::Status::success();
}

platform::Status AviRecorder::writeSound(bool all) {
  if (!s_->audio) return platform::Status::success();
  std::vector<int16_t> samples;
  {
    std::lock_guard<std::mutex> lock(soundMutex_);
    const std::size_t take =
        all ? sound_.size() : sound_.size() / kSoundPacketSamples * kSoundPacketSamples;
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
    frame->pts = s_->soundPts;
    s_->soundPts += count;
    int r = avcodec_send_frame(s_->audio, frame);
    av_frame_free(&frame);
    while (r >= 0) {
      r = avcodec_receive_packet(s_->audio, s_->packet);
      if (r < 0) break;
      av_packet_rescale_ts(s_->packet, s_->audio->time_base, s_->audioStream->time_base);
      s_->packet->stream_index = s_->audioStream->index;
      if (av_interleaved_write_frame(s_->format, s_->packet) < 0) {
        writeFailed_ = true;
        return platform::Status::failure("Disk full.");
      }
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
  int64_t pts = (static_cast<int64_t>(timeMs) * settings_.frameRate + 500) / 1000;
  if (pts <= s_->lastPts) pts = s_->lastPts + 1;
  s_->lastPts = pts;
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
    if (av_interleaved_write_frame(s_->format, s_->packet) < 0) {
      writeFailed_ = true;
      return platform::Status::failure("Disk full.");
    }
  }
  return writeSound(false);
}

platform::Status AviRecorder::finish() {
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
  if (writeFailed_ && result) result = platform::Status::failure("Disk full.");
  const bool cut = !result;
  platform::Status closed = s_->file.close();
  if (result && !closed) result = closed;
  release();
  // What reached the disk stays a whole AVI that knows its length.
  if (cut) {
    if (const platform::Status sealed = CutAviSeal(path()).seal(settings_.space.get()); !sealed)
      result = platform::Status::failure(result.error() + u' ' + sealed.error());
  }
  return result;
}

}  // namespace ovvideo
