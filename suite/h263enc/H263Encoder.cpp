/*
 * Wraps the libavcodec H.263 and H.263+ encoders behind a private Impl. open checks the settings,
 * picks the codec by picture size and sets a fixed quantiser. It also allocates the codec context,
 * one reusable frame, one reusable packet and a BGR-to-YUV scaler. encodeBgr and encodeYuv420 each
 * fill the frame below any padding rows, copy the picture's top row into the padding, and hand off
 * to Impl::encode, which sends one picture, takes one packet and tracks when the next intra
 * picture is due. open must succeed before encoding; close or a failed open frees everything, and
 * isOpen then reports false.
 */
#include "h263enc/H263Encoder.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace h263enc {

namespace {

// Formats a libav error code as "what: message", with av_strerror writing into the zeroed buffer.
QString avError(const char* what, int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return QStringLiteral("%1: %2").arg(QString::fromLatin1(what), QString::fromLatin1(text));
}

}  // namespace

class H263Encoder::Impl {
 public:
  ~Impl() { release(); }

  // Can run in any state, including after a failed open or twice in a row: the av free calls reset
  // their pointers to null and the scaler is reset by hand, so isOpen turns false.
  void release() {
    sws_freeContext(scaler);
    scaler = nullptr;
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
  }

  platform::Status encode(std::uint32_t timeMs, EncodedPicture& out);

  Settings settings;
  int codedHeight = 0;  // settings.height rounded up to a multiple of 4
  int topRows = 0;      // rows added above the picture
  AVCodecContext* codec = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* scaler = nullptr;
  // Presentation stamp of the next picture in units of 1/frameRate seconds; starts from 0 after
  // each open and grows only when a picture is encoded.
  std::int64_t pictureNumber = 0;
  // Pictures coded since the last one whose packet carried the key flag.
  std::int64_t picturesSinceIntra = 0;
  std::uint32_t lastIntraTime = 0;
  // Set by open and requestIntra, cleared only when an intra picture actually comes out.
  bool intraRequested = true;
};

H263Encoder::H263Encoder() : impl_(std::make_unique<Impl>()) {}
H263Encoder::~H263Encoder() = default;

// Two seconds' worth of pictures: 15 fps gives 30, and the clamp keeps the result in 2..120.
int H263Encoder::intraInterval(int frameRate) { return 2 * std::clamp(frameRate, 1, 60); }

int H263Encoder::quantiserForQuality(int quality) {
  const int q = std::clamp(quality, 1, 100);
  // The +49 rounds the division by 99 to nearest: quality 70 gives (69*29+49)/99 = 2050/99 = 20,
  // so quantiser 11; quality 1 gives 31 - 0 = 31, quality 100 gives 31 - 2920/99 = 31 - 29 = 2.
  return 31 - ((q - 1) * 29 + 49) / 99;
}

// Adds 3 and clears the low two bits: 234 becomes 236, while 144 stays 144.
int H263Encoder::codedHeight(int height) { return (height + 3) & ~3; }

bool H263Encoder::isBaselineSize(int width, int height) {
  return (width == 128 && height == 96) || (width == 176 && height == 144) ||
         (width == 352 && height == 288) || (width == 704 && height == 576) ||
         (width == 1408 && height == 1152);
}

std::size_t H263Encoder::bgrRowBytes(int width) {
  // Three bytes per pixel, rounded up to a multiple of 4: width 18 needs 54 bytes and gets 56; a
  // negative width counts as 0.
  return (static_cast<std::size_t>(std::max(width, 0)) * 3 + 3) & ~static_cast<std::size_t>(3);
}

bool H263Encoder::isOpen() const { return impl_->codec != nullptr; }
const H263Encoder::Settings& H263Encoder::settings() const { return impl_->settings; }
void H263Encoder::close() { impl_->release(); }
void H263Encoder::requestIntra() { impl_->intraRequested = true; }

platform::Status H263Encoder::open(const Settings& requested) {
  // The previous stream is freed before any check, so a failed open leaves the encoder closed
  // rather than still on the old settings.
  close();
  Settings s = requested;
  if (s.width < 16 || s.width > 2048 || s.width % 4 != 0)
    return platform::Status::failure(
        QStringLiteral("Picture width %1 is not a multiple of 4 in 16..2048.").arg(s.width));
  if (s.height < 16 || s.height > 1152 || s.height % 2 != 0)
    return platform::Status::failure(
        QStringLiteral("Picture height %1 is not even in 16..1152.").arg(s.height));
  if (s.frameRate < 1 || s.frameRate > 60)
    return platform::Status::failure(
        QStringLiteral("Frame rate %1 is not in 1..60 pictures per second.").arg(s.frameRate));
  // Quality is clamped rather than refused, and settings() later returns the clamped value.
  s.quality = std::clamp(s.quality, 1, 100);

  Impl& d = *impl_;
  d.settings = s;
  d.codedHeight = codedHeight(s.height);
  // For a height of 234 the coded height is 236 and topRows is 2; for a height that is already a
  // multiple of 4 it is 0.
  d.topRows = d.codedHeight - s.height;
  const bool baseline = isBaselineSize(s.width, s.height);
  // Only the five baseline sizes go to the plain H.263 encoder; every other size needs H.263+ for
  // its custom picture format.
  const AVCodec* encoder = avcodec_find_encoder(baseline ? AV_CODEC_ID_H263 : AV_CODEC_ID_H263P);
  if (encoder == nullptr) return platform::Status::failure(QStringLiteral("No H.263 encoder."));
  d.codec = avcodec_alloc_context3(encoder);
  d.frame = av_frame_alloc();
  d.packet = av_packet_alloc();
  // One check covers all three allocations; close frees whichever of them did succeed.
  if (d.codec == nullptr || d.frame == nullptr || d.packet == nullptr) {
    close();
    return platform::Status::failure(QStringLiteral("Out of memory."));
  }
  d.codec->width = s.width;
  d.codec->height = d.codedHeight;
  d.codec->pix_fmt = AV_PIX_FMT_YUV420P;
  // With a time base of 1/frameRate, each picture's pts is simply its picture number.
  d.codec->time_base = AVRational{1, s.frameRate};
  d.codec->framerate = AVRational{s.frameRate, 1};
  // The encoder is given the same intra interval that encode enforces on its own.
  d.codec->gop_size = intraInterval(s.frameRate);
  d.codec->max_b_frames = 0;
  d.codec->thread_count = 1;
  d.codec->flags |= AV_CODEC_FLAG_QSCALE;
  // QSCALE with global_quality fixes the quantiser instead of aiming at a bitrate; FF_QP2LAMBDA
  // scales the quantiser to libavcodec's lambda units.
  d.codec->global_quality = quantiserForQuality(s.quality) * FF_QP2LAMBDA;
  int rc = avcodec_open2(d.codec, encoder, nullptr);
  if (rc < 0) {
    close();
    return platform::Status::failure(avError("Cannot open the H.263 encoder", rc));
  }
  d.frame->format = AV_PIX_FMT_YUV420P;
  d.frame->width = s.width;
  d.frame->height = d.codedHeight;
  // Allocates the planes for the padded coded height; alignment 0 lets libav choose it.
  rc = av_frame_get_buffer(d.frame, 0);
  if (rc < 0) {
    close();
    return platform::Status::failure(avError("Cannot allocate a picture", rc));
  }
  // Converts at the same size and only over the real picture height; the padding rows are filled
  // afterwards by fillTopRows.
  d.scaler = sws_getContext(s.width, s.height, AV_PIX_FMT_BGR24, s.width, s.height,
                            AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (d.scaler == nullptr) {
    close();
    return platform::Status::failure(QStringLiteral("Cannot set up the colour conversion."));
  }
  d.pictureNumber = 0;
  d.picturesSinceIntra = 0;
  d.lastIntraTime = 0;
  // Makes the first picture of every stream an intra picture.
  d.intraRequested = true;
  return platform::Status::success();
}

namespace {

// Fills the rows above the picture (coded height padding) with copies of its top row.
void fillTopRows(AVFrame* frame, int topRows) {
  // After open's checks topRows is 0 or 2, because heights are even; the chroma planes then need
  // (2+1)/2 = 1 padding row.
  if (topRows <= 0) return;
  for (int plane = 0; plane < 3; ++plane) {
    const int rows = plane == 0 ? topRows : (topRows + 1) / 2;
    const int width = plane == 0 ? frame->width : frame->width / 2;
    // first is the picture's top row, just below the padding, and it is copied into every padding
    // row above it.
    std::uint8_t* first =
        frame->data[plane] + static_cast<std::ptrdiff_t>(rows) * frame->linesize[plane];
    for (int r = 0; r < rows; ++r)
      std::memcpy(frame->data[plane] + static_cast<std::ptrdiff_t>(r) * frame->linesize[plane],
                  first, static_cast<std::size_t>(width));
  }
}

}  // namespace

platform::Status H263Encoder::encodeBgr(const std::uint8_t* pixels, std::size_t length,
                                        std::uint32_t timeMs, EncodedPicture& out) {
  Impl& d = *impl_;
  if (d.codec == nullptr)
    return platform::Status::failure(QStringLiteral("The encoder is not open."));
  const std::size_t rowBytes = bgrRowBytes(d.settings.width);
  // A bottom-up source must hold height full padded rows: 176x144 needs 528 x 144 = 76032 bytes.
  if (pixels == nullptr || length < rowBytes * static_cast<std::size_t>(d.settings.height))
    return platform::Status::failure(QStringLiteral("The picture is shorter than its size needs."));
  // The encoder may still reference the frame's buffers from the last picture, so the frame gets
  // writable buffers of its own before they are overwritten.
  const int rc = av_frame_make_writable(d.frame);
  if (rc < 0) return platform::Status::failure(avError("Cannot write the picture", rc));
  // Bottom-up source: start at the last row and step backwards.
  const std::uint8_t* src[4] = {pixels + rowBytes * static_cast<std::size_t>(d.settings.height - 1),
                                nullptr, nullptr, nullptr};
  const int srcStride[4] = {-static_cast<int>(rowBytes), 0, 0, 0};
  // Chroma has half the rows, so 2 luma padding rows become 1 chroma row of offset.
  const int chromaTop = d.topRows / 2;
  std::uint8_t* dst[4] = {
      d.frame->data[0] + static_cast<std::ptrdiff_t>(d.topRows) * d.frame->linesize[0],
      d.frame->data[1] + static_cast<std::ptrdiff_t>(chromaTop) * d.frame->linesize[1],
      d.frame->data[2] + static_cast<std::ptrdiff_t>(chromaTop) * d.frame->linesize[2], nullptr};
  // sws_scale returns the number of rows it wrote; anything short of the full picture height
  // counts as failure.
  if (sws_scale(d.scaler, src, srcStride, 0, d.settings.height, dst, d.frame->linesize) !=
      d.settings.height)
    return platform::Status::failure(QStringLiteral("The colour conversion failed."));
  fillTopRows(d.frame, d.topRows);
  return d.encode(timeMs, out);
}

platform::Status H263Encoder::encodeYuv420(const std::uint8_t* y, int yStride,
                                           const std::uint8_t* u, int uStride,
                                           const std::uint8_t* v, int vStride, std::uint32_t timeMs,
                                           EncodedPicture& out) {
  Impl& d = *impl_;
  if (d.codec == nullptr)
    return platform::Status::failure(QStringLiteral("The encoder is not open."));
  const int width = d.settings.width;
  // Only the strides are checked here; each plane must still hold its full number of rows at its
  // stride.
  if (y == nullptr || u == nullptr || v == nullptr || yStride < width || uStride < width / 2 ||
      vStride < width / 2)
    return platform::Status::failure(QStringLiteral("The picture planes are not valid."));
  const int rc = av_frame_make_writable(d.frame);
  if (rc < 0) return platform::Status::failure(avError("Cannot write the picture", rc));
  const std::uint8_t* planes[3] = {y, u, v};
  const int strides[3] = {yStride, uStride, vStride};
  for (int p = 0; p < 3; ++p) {
    // The height is even, so each chroma plane has exactly height/2 rows.
    const int rows = p == 0 ? d.settings.height : d.settings.height / 2;
    const int top = p == 0 ? d.topRows : d.topRows / 2;
    const int bytes = p == 0 ? width : width / 2;
    for (int r = 0; r < rows; ++r)
      std::memcpy(d.frame->data[p] + static_cast<std::ptrdiff_t>(r + top) * d.frame->linesize[p],
                  planes[p] + static_cast<std::ptrdiff_t>(r) * strides[p],
                  static_cast<std::size_t>(bytes));
  }
  fillTopRows(d.frame, d.topRows);
  return d.encode(timeMs, out);
}

platform::Status H263Encoder::Impl::encode(std::uint32_t timeMs, EncodedPicture& out) {
  // Intra is forced by a request, by reaching the interval (at 15 fps the picture with
  // picturesSinceIntra 29, since 29 + 1 = 30), or by 2000 ms since the last intra. The subtraction
  // is unsigned, so a time earlier than lastIntraTime wraps to a large value and also forces
  // intra.
  const bool intra = intraRequested ||
                     picturesSinceIntra + 1 >= intraInterval(settings.frameRate) ||
                     timeMs - lastIntraTime >= kMaxIntraDistanceMs;
  frame->pts = pictureNumber;
  // NONE leaves the picture type to the encoder, which may still choose intra.
  frame->pict_type = intra ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
  // The per-frame quality carries the same fixed lambda as the context.
  frame->quality = codec->global_quality;
  int rc = avcodec_send_frame(codec, frame);
  if (rc < 0) return platform::Status::failure(avError("Cannot encode the picture", rc));
  // One picture in, one packet out: the packet is taken at once, and any negative result,
  // including a request for more input, is reported as failure.
  rc = avcodec_receive_packet(codec, packet);
  if (rc < 0) return platform::Status::failure(avError("The encoder gave no picture", rc));
  out.data.assign(packet->data, packet->data + packet->size);
  // The intra flag comes from the packet's key flag rather than from the request, so the counters
  // follow what was really coded.
  out.intra = (packet->flags & AV_PKT_FLAG_KEY) != 0;
  // The bytes are copied into out first; unreferencing then empties the packet for the next call.
  av_packet_unref(packet);
  ++pictureNumber;
  if (out.intra) {
    picturesSinceIntra = 0;
    lastIntraTime = timeMs;
    intraRequested = false;
  } else {
    ++picturesSinceIntra;
  }
  return platform::Status::success();
}

}  // namespace h263enc
