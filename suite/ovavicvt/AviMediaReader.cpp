#include "ovavicvt/AviMediaReader.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/cpu.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <queue>

#include "avlog/LibraryLog.h"

namespace ovavicvt {
namespace {

// Sound longer than this is refused rather than held in memory.
constexpr size_t kMaxSoundSeconds = 3 * 3600;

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

// Moves limited-range YUV pictures from one colour matrix to BT.601: the source's YUV to RGB and
// back with BT.601's weights, one linear step on the offsets from black and grey.
class ColourMatrix {
 public:
  // Nothing for BT.601 itself and for matrices this does not know.
  static std::optional<ColourMatrix> toBt601(AVColorSpace space) {
    double kr = 0, kb = 0;
    switch (space) {
      case AVCOL_SPC_BT709:
        kr = 0.2126, kb = 0.0722;
        break;
      case AVCOL_SPC_BT2020_NCL:
      case AVCOL_SPC_BT2020_CL:
        kr = 0.2627, kb = 0.0593;
        break;
      case AVCOL_SPC_SMPTE240M:
        kr = 0.212, kb = 0.087;
        break;
      case AVCOL_SPC_FCC:
        kr = 0.30, kb = 0.11;
        break;
      default:
        return std::nullopt;
    }
    ColourMatrix m;
    for (int column = 0; column < 3; ++column) {
      const double in[3] = {column == 0 ? 1.0 : 0.0, column == 1 ? 1.0 : 0.0,
                            column == 2 ? 1.0 : 0.0};
      // y in luma steps of 219, pb and pr in chroma steps of 224, as limited range codes them.
      const double y = in[0], pb = in[1] * 219.0 / 224.0, pr = in[2] * 219.0 / 224.0;
      const double r = y + 2 * (1 - kr) * pr, b = y + 2 * (1 - kb) * pb;
      const double g = (y - kr * r - kb * b) / (1 - kr - kb);
      const double kr6 = 0.299, kb6 = 0.114;
      const double y6 = kr6 * r + (1 - kr6 - kb6) * g + kb6 * b;
      m.m_[0][column] = y6;
      m.m_[1][column] = (b - y6) / (2 * (1 - kb6)) * 224.0 / 219.0;
      m.m_[2][column] = (r - y6) / (2 * (1 - kr6)) * 224.0 / 219.0;
    }
    return m;
  }

  // Converts the area (even place and size) of a YUV 4:2:0 picture in place; each luma sample
  // takes its block's chroma, each chroma sample its block's mean luma.
  void apply(uint8_t* const data[], const int linesize[], int x0, int y0, int width,
             int height) const {
    for (int by = y0 / 2; by < (y0 + height) / 2; ++by) {
      uint8_t* u = data[1] + ptrdiff_t(by) * linesize[1];
      uint8_t* v = data[2] + ptrdiff_t(by) * linesize[2];
      uint8_t* y[2] = {data[0] + ptrdiff_t(2 * by) * linesize[0],
                       data[0] + ptrdiff_t(2 * by + 1) * linesize[0]};
      for (int bx = x0 / 2; bx < (x0 + width) / 2; ++bx) {
        const double cb = u[bx] - 128.0, cr = v[bx] - 128.0;
        double mean = 0;
        for (int row = 0; row < 2; ++row)
          for (int k = 0; k < 2; ++k) {
            const double luma = y[row][2 * bx + k] - 16.0;
            mean += luma / 4;
            y[row][2 * bx + k] = clip(16.0 + m_[0][0] * luma + m_[0][1] * cb + m_[0][2] * cr);
          }
        u[bx] = clip(128.0 + m_[1][0] * mean + m_[1][1] * cb + m_[1][2] * cr);
        v[bx] = clip(128.0 + m_[2][0] * mean + m_[2][1] * cb + m_[2][2] * cr);
      }
    }
  }

 private:
  static uint8_t clip(double value) { return uint8_t(std::clamp(std::lround(value), 0L, 255L)); }
  double m_[3][3] = {};
};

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
  OpenOptions options;
  int rotation = 0;  // degrees clockwise
  Fit fit = Fit::Stretch;
  // Where the source's pictures land in the output picture (the rest stays black), and the
  // turned-back picture the scaler fills first when the source is stored turned.
  int innerX = 0;
  int innerY = 0;
  int innerWidth = 0;
  int innerHeight = 0;
  AVFrame* staged = nullptr;
  std::optional<ColourMatrix> matrix;  // set when the source's colour matrix is not BT.601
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
    av_frame_free(&staged);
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
    if (!codec) return platform::Status::failure("no decoder for a stream of the file");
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

  // The shown shape of a stored picture: its pixel shape applied, then turned.
  void shownSize(int storedWidth, int storedHeight, double& width, double& height) const {
    AVStream* stream = format->streams[videoIndex];
    AVRational sar = frame->sample_aspect_ratio.num > 0 ? frame->sample_aspect_ratio
                                                        : stream->sample_aspect_ratio;
    const bool shaped = options.anyContainer && sar.num > 0 && sar.den > 0;
    width = storedWidth * (shaped ? av_q2d(sar) : 1.0);
    height = storedHeight;
    if (rotation == 90 || rotation == 270) std::swap(width, height);
  }

  // Places the source's pictures in the output picture and blackens it.
  platform::Status placePictures() {
    innerX = innerY = 0;
    innerWidth = width;
    innerHeight = height;
    if (fit == Fit::Box) {
      double shownWidth = 0, shownHeight = 0;
      shownSize(frame->width, frame->height, shownWidth, shownHeight);
      const double shape = shownWidth / shownHeight;
      const double target = double(width) / double(height);
      if (std::abs(shape / target - 1.0) > kShapeTolerance) {
        // Even sizes and places, so the chroma planes line up.
        if (shape > target)
          innerHeight = std::clamp(int(std::lround(width / shape / 2)) * 2, 2, height & ~1);
        else
          innerWidth = std::clamp(int(std::lround(height * shape / 2)) * 2, 2, width & ~1);
        innerX = (width - innerWidth) / 4 * 2;
        innerY = (height - innerHeight) / 4 * 2;
      }
    }
    // Black in BT.601 limited range.
    for (int row = 0; row < height; ++row)
      std::fill_n(picture->data[0] + ptrdiff_t(row) * picture->linesize[0], width, uint8_t(16));
    for (int plane = 1; plane < 3; ++plane)
      for (int row = 0; row < (height + 1) / 2; ++row)
        std::fill_n(picture->data[plane] + ptrdiff_t(row) * picture->linesize[plane],
                    (width + 1) / 2, uint8_t(128));
    av_frame_free(&staged);
    if (rotation != 0) {
      staged = av_frame_alloc();
      if (!staged) return platform::Status::failure("out of memory");
      staged->format = AV_PIX_FMT_YUV420P;
      const bool across = rotation == 90 || rotation == 270;
      staged->width = across ? innerHeight : innerWidth;
      staged->height = across ? innerWidth : innerHeight;
      if (av_frame_get_buffer(staged, int(av_cpu_max_align())) < 0)
        return platform::Status::failure("out of memory");
    }
    return platform::Status::success();
  }

  // Turns the staged planes by the rotation into the output picture's inner area.
  void turnStaged() {
    for (int plane = 0; plane < 3; ++plane) {
      const int shift = plane ? 1 : 0;
      const int sw = staged->width >> shift, sh = staged->height >> shift;
      const uint8_t* src = staged->data[plane];
      const ptrdiff_t sls = staged->linesize[plane];
      uint8_t* dst = picture->data[plane] + ptrdiff_t(innerY >> shift) * picture->linesize[plane] +
                     (innerX >> shift);
      const ptrdiff_t dls = picture->linesize[plane];
      const int dw = rotation == 180 ? sw : sh, dh = rotation == 180 ? sh : sw;
      for (int y = 0; y < dh; ++y) {
        uint8_t* out = dst + y * dls;
        if (rotation == 90)
          for (int x = 0; x < dw; ++x) out[x] = src[ptrdiff_t(sh - 1 - x) * sls + y];
        else if (rotation == 270)
          for (int x = 0; x < dw; ++x) out[x] = src[ptrdiff_t(x) * sls + (sw - 1 - y)];
        else
          for (int x = 0; x < dw; ++x) out[x] = src[ptrdiff_t(sh - 1 - y) * sls + (sw - 1 - x)];
      }
    }
  }

  platform::Status scalePicture(const PictureSink& sink) {
    AVStream* stream = format->streams[videoIndex];
    auto srcFormat = AVPixelFormat(frame->format);
    if (frame->width <= 0 || frame->height <= 0 || srcFormat == AV_PIX_FMT_NONE)
      return platform::Status::failure("a picture of the file cannot be decoded");
    bool fullRange = frame->color_range == AVCOL_RANGE_JPEG;
    srcFormat = plainFormat(srcFormat, fullRange);
    if (!scaler || srcFormat != scalerFormat || frame->width != scalerWidth ||
        frame->height != scalerHeight || fullRange != scalerFullRange) {
      sws_freeContext(scaler);
      scaler = nullptr;
      if (auto status = placePictures(); !status) return status;
      const int outWidth = staged ? staged->width : innerWidth;
      const int outHeight = staged ? staged->height : innerHeight;
      scaler = sws_getContext(frame->width, frame->height, srcFormat, outWidth, outHeight,
                              AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
      if (!scaler) return platform::Status::failure("the file's pictures cannot be scaled");
      // The scaler brings 10-bit and wider sources down to 8 bits and full range to limited;
      // a source coded with another colour matrix (BT.709, BT.2020, ...) is moved to BT.601
      // afterwards (the scaler keeps YUV values between YUV formats).
      const int* coefficients = sws_getCoefficients(SWS_CS_ITU601);
      sws_setColorspaceDetails(scaler, coefficients, fullRange ? 1 : 0, coefficients, 0, 0, 1 << 16,
                               1 << 16);
      matrix = ColourMatrix::toBt601(frame->colorspace);
      scalerFormat = srcFormat;
      scalerWidth = frame->width;
      scalerHeight = frame->height;
      scalerFullRange = fullRange;
    }
    if (staged) {
      sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, staged->data,
                staged->linesize);
      turnStaged();
    } else if (innerX == 0 && innerY == 0) {
      sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, picture->data,
                picture->linesize);
    } else {
      uint8_t* inner[4] = {
          picture->data[0] + ptrdiff_t(innerY) * picture->linesize[0] + innerX,
          picture->data[1] + ptrdiff_t(innerY / 2) * picture->linesize[1] + innerX / 2,
          picture->data[2] + ptrdiff_t(innerY / 2) * picture->linesize[2] + innerX / 2, nullptr};
      sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, inner, picture->linesize);
    }
    if (matrix)
      matrix->apply(picture->data, picture->linesize, innerX, innerY, innerWidth, innerHeight);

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
    // With a highest rate, a picture comes at least three quarters of that rate's interval after
    // the one kept before it (so 60 a second keeps every other one, and a source at that rate
    // with some jitter keeps all of them).
    if (options.maxPictureRate > 0 && havePicture &&
        int64_t(ms - lastMs) * options.maxPictureRate * 4 < 3000)
      return platform::Status::success();
    havePicture = true;
    lastMs = ms;

    return sink(Picture{picture->data[0], picture->data[1], picture->data[2], picture->linesize[0],
                        picture->linesize[1], picture->linesize[2], ms});
  }

  platform::Status keepSound() {
    if (!resampler) {
      AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
      int rc = swr_alloc_set_opts2(&resampler, &mono, AV_SAMPLE_FMT_S16, options.soundRate,
                                   &frame->ch_layout, AVSampleFormat(frame->format),
                                   frame->sample_rate, 0, nullptr);
      if (rc < 0 || swr_init(resampler) < 0)
        return platform::Status::failure("the sound cannot be resampled");
    }
    return resample(frame->extended_data, frame->nb_samples);
  }

  // Converts `count` input samples (none: drains the resampler).
  platform::Status resample(uint8_t** input, int count) {
    if (!resampler) return platform::Status::success();
    int room = swr_get_out_samples(resampler, count);
    if (room < 0) return platform::Status::failure("the sound cannot be resampled");
    if (sound.size() + size_t(room) > kMaxSoundSeconds * size_t(options.soundRate))
      return platform::Status::failure("the sound is too long");
    size_t at = sound.size();
    sound.resize(at + size_t(room));
    auto* out = reinterpret_cast<uint8_t*>(sound.data() + at);
    int got = swr_convert(resampler, &out, room, const_cast<const uint8_t**>(input), count);
    if (got < 0) return platform::Status::failure("the sound cannot be resampled");
    sound.resize(at + size_t(got));
    return platform::Status::success();
  }

  // Sends one packet (null: end of stream) and takes every frame the decoder has ready.
  platform::Status decode(AVCodecContext* context, const AVPacket* pkt, const PictureSink& sink) {
    int rc = avcodec_send_packet(context, pkt);
    // A damaged packet is skipped, as players do; the pictures around it still convert.
    if (rc < 0 && rc != AVERROR(EAGAIN) && rc != AVERROR_EOF && rc != AVERROR_INVALIDDATA)
      return platform::Status::failure(avError("decode", rc));
    // A packet the container marks to be left out (before an edit list's start) gives no
    // picture, so it gives no time either.
    if (rc >= 0 && context == video && pkt && pkt->size > 0 &&
        !(pkt->flags & AV_PKT_FLAG_DISCARD)) {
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
  OpenOptions options;
  options.sound = withSound ? Sound::Required : Sound::None;
  return open(path, options);
}

namespace {

// Degrees clockwise a player turns the stream's pictures to show them upright: its display
// matrix's rotation, in quarter turns.
int displayRotation(const AVStream* stream) {
  const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
  if (!matrix) return 0;
  const double counterClockwise = av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
  if (std::isnan(counterClockwise)) return 0;
  const int quarter = int(std::lround(-counterClockwise / 90.0));
  return ((quarter % 4) + 4) % 4 * 90;
}

// The sound stream to read: the one marked as default, else the first.
int chooseSoundStream(const AVFormatContext* format) {
  int first = -1;
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    const AVStream* stream = format->streams[i];
    if (stream->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) continue;
    if (stream->disposition & AV_DISPOSITION_DEFAULT) return int(i);
    if (first < 0) first = int(i);
  }
  return first;
}

}  // namespace

platform::Status AviMediaReader::open(const QString& path, const OpenOptions& options) {
  avlog::Route();  // the libraries' complaints about a damaged file are not ours to print
  s_ = std::make_unique<State>();
  s_->options = options;
  if (s_->options.soundRate <= 0) s_->options.soundRate = kSoundRate;
  const char* kind = options.anyContainer ? "the file" : "the AVI";
  const AVInputFormat* avi = options.anyContainer ? nullptr : av_find_input_format("avi");
  int rc = avformat_open_input(&s_->format, QFile::encodeName(path).constData(), avi, nullptr);
  if (rc < 0)
    return platform::Status::failure(
        avError(options.anyContainer ? "open the file" : "open the AVI", rc));
  rc = avformat_find_stream_info(s_->format, nullptr);
  if (rc < 0)
    return platform::Status::failure(
        avError(options.anyContainer ? "read the file's streams" : "read the AVI's streams", rc));
  s_->videoIndex = av_find_best_stream(s_->format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  // A cover picture in a sound file is no video.
  if (s_->videoIndex >= 0 &&
      (s_->format->streams[s_->videoIndex]->disposition & AV_DISPOSITION_ATTACHED_PIC))
    s_->videoIndex = -1;
  if (s_->videoIndex < 0 && options.picturesRequired)
    return platform::Status::failure(QString("%1 has no video stream").arg(kind));
  if (s_->videoIndex >= 0) {
    if (auto status = s_->openDecoder(s_->videoIndex, s_->video); !status) return status;
    if (options.anyContainer) s_->rotation = displayRotation(s_->format->streams[s_->videoIndex]);
  }
  if (options.sound != Sound::None) {
    s_->audioIndex = options.anyContainer
                         ? chooseSoundStream(s_->format)
                         : av_find_best_stream(s_->format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (s_->audioIndex < 0 && options.sound == Sound::Required)
      return platform::Status::failure(QString("%1's sound stream cannot be read").arg(kind));
    if (s_->audioIndex >= 0) {
      if (auto status = s_->openDecoder(s_->audioIndex, s_->audio); !status) return status;
    }
  }
  if (s_->video && (s_->video->width <= 0 || s_->video->height <= 0))
    return platform::Status::failure(QString("%1's picture size is unknown").arg(kind));
  if (!s_->video && !s_->audio)
    return platform::Status::failure(QString("%1 has neither pictures nor sound").arg(kind));
  s_->frame = av_frame_alloc();
  s_->packet = av_packet_alloc();
  if (!s_->frame || !s_->packet) return platform::Status::failure("out of memory");
  return platform::Status::success();
}

bool AviMediaReader::hasPictures() const { return s_ && s_->video; }
bool AviMediaReader::hasSound() const { return s_ && s_->audio; }
int AviMediaReader::rotation() const { return s_ ? s_->rotation : 0; }

int AviMediaReader::sourceWidth() const {
  if (!s_ || !s_->video) return 0;
  const AVStream* stream = s_->format->streams[s_->videoIndex];
  const AVRational sar = stream->sample_aspect_ratio.num > 0 ? stream->sample_aspect_ratio
                                                             : s_->video->sample_aspect_ratio;
  // Pixel shapes other than square count only for the other containers; an AVI keeps its size.
  int width = s_->video->width;
  if (s_->options.anyContainer && sar.num > 0 && sar.den > 0 && av_cmp_q(sar, AVRational{1, 1}))
    width = int(std::lround(width * av_q2d(sar)));
  return s_->rotation == 90 || s_->rotation == 270 ? s_->video->height : width;
}

int AviMediaReader::sourceHeight() const {
  if (!s_ || !s_->video) return 0;
  if (s_->rotation == 90 || s_->rotation == 270) {
    const AVStream* stream = s_->format->streams[s_->videoIndex];
    const AVRational sar = stream->sample_aspect_ratio.num > 0 ? stream->sample_aspect_ratio
                                                               : s_->video->sample_aspect_ratio;
    int width = s_->video->width;
    if (sar.num > 0 && sar.den > 0) width = int(std::lround(width * av_q2d(sar)));
    return width;
  }
  return s_->video->height;
}

int AviMediaReader::frameRate() const {
  if (!s_ || s_->videoIndex < 0) return 15;
  AVStream* stream = s_->format->streams[s_->videoIndex];
  AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
  if (rate.num <= 0 || rate.den <= 0) return 15;
  const int most = s_->options.maxPictureRate > 0 ? std::min(60, s_->options.maxPictureRate) : 60;
  return std::clamp(int(std::lround(av_q2d(rate))), 1, most);
}

uint32_t AviMediaReader::frameCount() const {
  if (!s_ || s_->videoIndex < 0) return 0;
  int64_t n = s_->format->streams[s_->videoIndex]->nb_frames;
  return n > 0 && n < INT32_MAX ? uint32_t(n) : 0;
}

uint32_t AviMediaReader::expectedPictures() const {
  if (!s_ || s_->videoIndex < 0) return 1;
  const AVStream* stream = s_->format->streams[s_->videoIndex];
  double seconds = 0;
  if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
    seconds = double(stream->duration) * av_q2d(stream->time_base);
  else if (s_->format->duration != AV_NOPTS_VALUE && s_->format->duration > 0)
    seconds = double(s_->format->duration) / AV_TIME_BASE;
  double count = frameCount();
  if (seconds > 0 && (count == 0 || s_->options.maxPictureRate > 0))
    count = count > 0 ? std::min(count, seconds * frameRate()) : seconds * frameRate();
  return uint32_t(std::clamp(std::lround(count), 1L, long(INT32_MAX)));
}

const char* AviMediaReader::containerName() const {
  return s_ && s_->format && s_->format->iformat ? s_->format->iformat->name : "";
}

platform::Status AviMediaReader::readAll(int width, int height, const PictureSink& sink, Fit fit) {
  if (!s_ || (!s_->video && !s_->audio)) return platform::Status::failure("no file open");
  s_->width = width;
  s_->height = height;
  s_->fit = fit;
  s_->havePicture = false;
  s_->lastMs = 0;
  sws_freeContext(s_->scaler);
  s_->scaler = nullptr;
  av_frame_free(&s_->picture);
  if (s_->video) {
    if (width < 2 || height < 2) return platform::Status::failure("no picture size");
    s_->picture = av_frame_alloc();
    if (!s_->picture) return platform::Status::failure("out of memory");
    s_->picture->format = AV_PIX_FMT_YUV420P;
    s_->picture->width = width;
    s_->picture->height = height;
    // Aligned for the widest vectors this processor has (the frame allocator's default is less).
    if (av_frame_get_buffer(s_->picture, int(av_cpu_max_align())) < 0)
      return platform::Status::failure("out of memory");
  }
  s_->sound.clear();
  s_->waitingTimes = {};
  const int64_t start = s_->format->start_time;
  s_->originMs =
      start != AV_NOPTS_VALUE ? av_rescale_rnd(start, 1000, AV_TIME_BASE, AV_ROUND_NEAR_INF) : 0;

  for (;;) {
    int rc = av_read_frame(s_->format, s_->packet);
    if (rc == AVERROR_EOF) break;
    if (rc < 0) return platform::Status::failure(avError("read the file", rc));
    platform::Status status = platform::Status::success();
    if (s_->video && s_->packet->stream_index == s_->videoIndex)
      status = s_->decode(s_->video, s_->packet, sink);
    else if (s_->audio && s_->packet->stream_index == s_->audioIndex)
      status = s_->decode(s_->audio, s_->packet, sink);
    av_packet_unref(s_->packet);
    if (!status) return status;
  }
  if (s_->video) {
    if (auto status = s_->decode(s_->video, nullptr, sink); !status) return status;
  }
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
