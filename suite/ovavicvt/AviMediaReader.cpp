#include "ovavicvt/AviMediaReader.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/cpu.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <functional>
#include <queue>

#include "avlog/LibraryLog.h"

namespace ovavicvt {
namespace {

// Sound longer than this is refused rather than held in memory (samples at 11025 Hz: 3 hours).
constexpr size_t kMaxSoundSamples = size_t(AviMediaReader::kSoundRate) * 3 * 3600;

QString avError(const char* what, int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return QString("%1: %2").arg(what, text);
}

// The full-range ("J") YUV formats as their plain equivalents; the range is set separately.
AVPixelFormat plainFormat(AVPixelFormat format, bool& fullRange) {
  switch (format) {
    case AV_PIX_FMT_YUVJ420P:
      fullRange = true;
      return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P:
      fullRange = true;
      return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P:
      fullRange = true;
      return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P:
      fullRange = true;
      return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P:
      fullRange = true;
      return AV_PIX_FMT_YUV411P;
    default:
      return format;
  }
}

}  // namespace

struct AviMediaReader::State {
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  int videoIndex = -1;
  int audioIndex = -1;
  SwsContext* scaler = nullptr;  // for pictures of scalerFormat, scalerWidth x scalerHeight
  AVPixelFormat scalerFormat = AV_PIX_FMT_NONE;
  int scalerWidth = 0;
  int scalerHeight = 0;
  bool scalerFullRange = false;
  SwrContext* resampler = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  std::vector<int16_t> sound;

  // Output pictures, in a frame laid out by FFmpeg (rows aligned for the processor's widest
  // vectors, padding after each plane): the layout the scaler's SIMD code is written for.
  int width = 0;
  int height = 0;
  AVFrame* picture = nullptr;
  bool havePicture = false;
  uint32_t lastMs = 0;
  int64_t nextPts = AV_NOPTS_VALUE;  // expected pts of the next picture when one carries none
  // Times of the pictures handed to the video decoder and not yet out of it, earliest first. An
  // AVI gives each chunk a time in stored order, and a decoder hands its pictures out in showing
  // order however long it held them back to reorder them: each picture that comes out is shown
  // at the earliest time still waiting. An empty chunk (a picture left out) sends none.
  std::priority_queue<int64_t, std::vector<int64_t>, std::greater<>> waitingTimes;
  int64_t originMs = 0;  // the source's start: picture times count from here

  ~State() {
    av_frame_free(&picture);
    sws_freeContext(scaler);
    swr_free(&resampler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    avformat_close_input(&format);
  }

  platform::Status openDecoder(int index, AVCodecContext*& context) {
    AVStream* stream = format->streams[index];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) return platform::Status::failure("no decoder for a stream of the AVI");
    context = avcodec_alloc_context3(codec);
    if (!context) return platform::Status::failure("out of memory");
    int rc = avcodec_parameters_to_context(context, stream->codecpar);
    if (rc < 0) return platform::Status::failure(avError("stream parameters", rc));
    context->pkt_timebase = stream->time_base;
    if (codec->type == AVMEDIA_TYPE_VIDEO) context->thread_count = 0;  // as many as useful
    rc = avcodec_open2(context, codec, nullptr);
    if (rc < 0) return platform::Status::failure(avError("open decoder", rc));
    return platform::Status::success();
  }

  platform::Status scalePicture(const PictureSink& sink) {
    AVStream* stream = format->streams[videoIndex];
    auto srcFormat = AVPixelFormat(frame->format);
    if (frame->width <= 0 || frame->height <= 0 || srcFormat == AV_PIX_FMT_NONE)
      return platform::Status::failure("a picture of the AVI cannot be decoded");
    bool fullRange = frame->color_range == AVCOL_RANGE_JPEG;
    srcFormat = plainFormat(srcFormat, fullRange);
    if (!scaler || srcFormat != scalerFormat || frame->width != scalerWidth ||
        frame->height != scalerHeight || fullRange != scalerFullRange) {
      sws_freeContext(scaler);
      scaler = sws_getContext(frame->width, frame->height, srcFormat, width, height,
                              AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
      if (!scaler) return platform::Status::failure("the AVI's pictures cannot be scaled");
      const int* coefficients = sws_getCoefficients(SWS_CS_ITU601);
      sws_setColorspaceDetails(scaler, coefficients, fullRange ? 1 : 0, coefficients, 0, 0, 1 << 16,
                               1 << 16);
      scalerFormat = srcFormat;
      scalerWidth = frame->width;
      scalerHeight = frame->height;
      scalerFullRange = fullRange;
    }
    sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, picture->data,
              picture->linesize);

    // Presentation time from the picture's own timestamp, counted from the source's start; a
    // picture without one follows its predecessor by one frame time. Times always rise.
    int64_t pts = AV_NOPTS_VALUE;
    if (!waitingTimes.empty()) {
      pts = waitingTimes.top();
      waitingTimes.pop();
    } else {
      pts = frame->best_effort_timestamp;
    }
    if (pts == AV_NOPTS_VALUE) pts = nextPts;
    uint32_t ms = lastMs;
    if (pts != AV_NOPTS_VALUE) {
      int64_t t = av_rescale_q_rnd(pts, stream->time_base, AVRational{1, 1000}, AV_ROUND_NEAR_INF) -
                  originMs;
      ms = uint32_t(std::clamp<int64_t>(t, 0, INT32_MAX));
      AVRational rate =
          stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
      nextPts = rate.num > 0
                    ? pts + std::max<int64_t>(1, av_rescale_q(1, av_inv_q(rate), stream->time_base))
                    : AV_NOPTS_VALUE;
    }
    if (havePicture && ms <= lastMs) ms = lastMs + 1;
    havePicture = true;
    lastMs = ms;

    return sink(Picture{picture->data[0], picture->data[1], picture->data[2], picture->linesize[0],
                        picture->linesize[1], picture->linesize[2], ms});
  }

  platform::Status keepSound() {
    if (!resampler) {
      AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
      int rc =
          swr_alloc_set_opts2(&resampler, &mono, AV_SAMPLE_FMT_S16, kSoundRate, &frame->ch_layout,
                              AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
      if (rc < 0 || swr_init(resampler) < 0)
        return platform::Status::failure("the AVI's sound cannot be resampled");
    }
    return resample(frame->extended_data, frame->nb_samples);
  }

  // Converts `count` input samples (none: drains the resampler).
  platform::Status resample(uint8_t** input, int count) {
    if (!resampler) return platform::Status::success();
    int room = swr_get_out_samples(resampler, count);
    if (room < 0) return platform::Status::failure("the AVI's sound cannot be resampled");
    if (sound.size() + size_t(room) > kMaxSoundSamples)
      return platform::Status::failure("the AVI's sound is too long");
    size_t at = sound.size();
    sound.resize(at + size_t(room));
    auto* out = reinterpret_cast<uint8_t*>(sound.data() + at);
    int got = swr_convert(resampler, &out, room, const_cast<const uint8_t**>(input), count);
    if (got < 0) return platform::Status::failure("the AVI's sound cannot be resampled");
    sound.resize(at + size_t(got));
    return platform::Status::success();
  }

  // Sends one packet (null: end of stream) and takes every frame the decoder has ready.
  platform::Status decode(AVCodecContext* context, const AVPacket* pkt, const PictureSink& sink) {
    int rc = avcodec_send_packet(context, pkt);
    // A damaged packet is skipped, as players do; the pictures around it still convert.
    if (rc < 0 && rc != AVERROR(EAGAIN) && rc != AVERROR_EOF && rc != AVERROR_INVALIDDATA)
      return platform::Status::failure(avError("decode", rc));
    if (rc >= 0 && context == video && pkt && pkt->size > 0) {
      int64_t time = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
      if (time != AV_NOPTS_VALUE) waitingTimes.push(time);
    }
    for (;;) {
      rc = avcodec_receive_frame(context, frame);
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return platform::Status::success();
      if (rc == AVERROR_INVALIDDATA) continue;
      if (rc < 0) return platform::Status::failure(avError("decode", rc));
      platform::Status status = context == video ? scalePicture(sink) : keepSound();
      av_frame_unref(frame);
      if (!status) return status;
    }
  }
};

AviMediaReader::AviMediaReader() = default;
AviMediaReader::~AviMediaReader() = default;

platform::Status AviMediaReader::open(const QString& path, bool withSound) {
  avlog::Route();  // the libraries' complaints about a damaged file are not ours to print
  s_ = std::make_unique<State>();
  const AVInputFormat* avi = av_find_input_format("avi");
  int rc = avformat_open_input(&s_->format, QFile::encodeName(path).constData(), avi, nullptr);
  if (rc < 0) return platform::Status::failure(avError("open the AVI", rc));
  rc = avformat_find_stream_info(s_->format, nullptr);
  if (rc < 0) return platform::Status::failure(avError("read the AVI's streams", rc));
  s_->videoIndex = av_find_best_stream(s_->format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (s_->videoIndex < 0) return platform::Status::failure("the AVI has no video stream");
  if (auto status = s_->openDecoder(s_->videoIndex, s_->video); !status) return status;
  if (withSound) {
    s_->audioIndex = av_find_best_stream(s_->format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (s_->audioIndex < 0)
      return platform::Status::failure("the AVI's sound stream cannot be read");
    if (auto status = s_->openDecoder(s_->audioIndex, s_->audio); !status) return status;
  }
  if (sourceWidth() <= 0 || sourceHeight() <= 0)
    return platform::Status::failure("the AVI's picture size is unknown");
  s_->frame = av_frame_alloc();
  s_->packet = av_packet_alloc();
  if (!s_->frame || !s_->packet) return platform::Status::failure("out of memory");
  return platform::Status::success();
}

int AviMediaReader::sourceWidth() const { return s_ && s_->video ? s_->video->width : 0; }
int AviMediaReader::sourceHeight() const { return s_ && s_->video ? s_->video->height : 0; }

int AviMediaReader::frameRate() const {
  if (!s_ || s_->videoIndex < 0) return 15;
  AVStream* stream = s_->format->streams[s_->videoIndex];
  AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
  if (rate.num <= 0 || rate.den <= 0) return 15;
  return std::clamp(int(std::lround(av_q2d(rate))), 1, 60);
}

uint32_t AviMediaReader::frameCount() const {
  if (!s_ || s_->videoIndex < 0) return 0;
  int64_t n = s_->format->streams[s_->videoIndex]->nb_frames;
  return n > 0 && n < INT32_MAX ? uint32_t(n) : 0;
}

platform::Status AviMediaReader::readAll(int width, int height, const PictureSink& sink) {
  if (!s_ || !s_->video) return platform::Status::failure("no AVI open");
  s_->width = width;
  s_->height = height;
  av_frame_free(&s_->picture);
  s_->picture = av_frame_alloc();
  if (!s_->picture) return platform::Status::failure("out of memory");
  s_->picture->format = AV_PIX_FMT_YUV420P;
  s_->picture->width = width;
  s_->picture->height = height;
  // Aligned for the widest vectors this processor has (the frame allocator's default is less).
  if (av_frame_get_buffer(s_->picture, int(av_cpu_max_align())) < 0)
    return platform::Status::failure("out of memory");
  s_->sound.clear();
  s_->waitingTimes = {};
  const int64_t start = s_->format->start_time;
  s_->originMs =
      start != AV_NOPTS_VALUE ? av_rescale_rnd(start, 1000, AV_TIME_BASE, AV_ROUND_NEAR_INF) : 0;

  for (;;) {
    int rc = av_read_frame(s_->format, s_->packet);
    if (rc == AVERROR_EOF) break;
    if (rc < 0) return platform::Status::failure(avError("read the AVI", rc));
    platform::Status status = platform::Status::success();
    if (s_->packet->stream_index == s_->videoIndex)
      status = s_->decode(s_->video, s_->packet, sink);
    else if (s_->audio && s_->packet->stream_index == s_->audioIndex)
      status = s_->decode(s_->audio, s_->packet, sink);
    av_packet_unref(s_->packet);
    if (!status) return status;
  }
  if (auto status = s_->decode(s_->video, nullptr, sink); !status) return status;
  if (s_->audio) {
    if (auto status = s_->decode(s_->audio, nullptr, sink); !status) return status;
    if (auto status = s_->resample(nullptr, 0); !status) return status;
  }
  return platform::Status::success();
}

const std::vector<int16_t>& AviMediaReader::sound() const {
  static const std::vector<int16_t> none;
  return s_ ? s_->sound : none;
}

}  // namespace ovavicvt
