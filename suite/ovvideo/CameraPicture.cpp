/*
 * Turns webcam frames into pictures of the shown size. setFormat() must come first: it records the
 * sizes, computes where the picture lies inside the shown area, and for MJPEG opens a decoder.
 * convert() passes YUYV bytes straight to scale(), or decodes an MJPEG packet into frame_ and
 * scales that. scale() converts to BGR24 into the inset of a black-barred picture of the shown
 * size, making a new scaler whenever the source pixel format changes. A failed conversion leaves
 * out untouched.
 */
#include "ovvideo/CameraPicture.h"

#include <linux/videodev2.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace ovvideo {

CameraPicture::CameraPicture() = default;

CameraPicture::~CameraPicture() { release(); }

void CameraPicture::release() {
  // These libav free functions accept null and set the pointers to null, so release() also works
  // after a partial setup.
  avcodec_free_context(&decoder_);
  av_packet_free(&packet_);
  av_frame_free(&frame_);
  sws_freeContext(scaler_);
  scaler_ = nullptr;
  // -1 makes the next scale() build a new scaler.
  scalerFormat_ = -1;
}

QRect CameraPicture::Inset(QSize captured, QSize shown) {
  if (captured.isEmpty() || shown.isEmpty()) return QRect(QPoint(0, 0), shown);
  // Width and height even, so that the bars above and below (or beside) are equal.
  const int64_t byWidth = int64_t{shown.width()} * captured.height();
  const int64_t byHeight = int64_t{shown.height()} * captured.width();
  int w = shown.width(), h = shown.height();
  // Captured 640x480 shown in 800x480: byWidth is 384000 and byHeight 307200, so w becomes 307200
  // / 480 = 640 and the picture starts at x = 80.
  if (byWidth > byHeight) {
    // & ~1 rounds down to an even size.
    w = static_cast<int>(byHeight / captured.height()) & ~1;
  } else if (byWidth < byHeight) {
    h = static_cast<int>(byWidth / captured.width()) & ~1;
  }
  return QRect((shown.width() - w) / 2, (shown.height() - h) / 2, w, h);
}

bool CameraPicture::setFormat(uint32_t fourcc, QSize captured, QSize shown) {
  if (fourcc != V4L2_PIX_FMT_MJPEG && fourcc != V4L2_PIX_FMT_YUYV) return false;
  // Bad input is refused before release(), so the previous setup stays usable.
  if (captured.isEmpty() || shown.isEmpty()) return false;
  release();
  fourcc_ = fourcc;
  captured_ = captured;
  shown_ = shown;
  inset_ = Inset(captured, shown);
  if (fourcc == V4L2_PIX_FMT_MJPEG) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
    decoder_ = codec ? avcodec_alloc_context3(codec) : nullptr;
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    if (!decoder_ || !packet_ || !frame_) return false;
    // A single-threaded decoder returns each picture right after its packet, which the single
    // receive in convert() relies on.
    decoder_->thread_count = 1;
    if (avcodec_open2(decoder_, codec, nullptr) < 0) {
      release();
      return false;
    }
  }
  return true;
}

bool CameraPicture::scale(const uint8_t* const planes[], const int strides[], int format,
                          QImage& out) {
  if (!scaler_ || scalerFormat_ != format) {
    sws_freeContext(scaler_);
    // JPEG pictures use the full range of values; the scaler is told so rather than given the
    // old "J" formats.
    AVPixelFormat source = static_cast<AVPixelFormat>(format);
    bool fullRange = false;
    if (source == AV_PIX_FMT_YUVJ420P || source == AV_PIX_FMT_YUVJ422P ||
        source == AV_PIX_FMT_YUVJ444P || source == AV_PIX_FMT_YUVJ440P) {
      fullRange = true;
      source = source == AV_PIX_FMT_YUVJ420P   ? AV_PIX_FMT_YUV420P
               : source == AV_PIX_FMT_YUVJ422P ? AV_PIX_FMT_YUV422P
               : source == AV_PIX_FMT_YUVJ444P ? AV_PIX_FMT_YUV444P
                                               : AV_PIX_FMT_YUV440P;
    }
    scaler_ =
        sws_getContext(captured_.width(), captured_.height(), source, inset_.width(),
                       inset_.height(), AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
    // On failure, scalerFormat_ stays -1, so the next picture tries again.
    scalerFormat_ = scaler_ ? format : -1;
    if (!scaler_) return false;
    if (fullRange) {
      const int* coefficients = sws_getCoefficients(SWS_CS_ITU601);
      // Both source and target are set to full range; brightness 0 and contrast and saturation 1
      // << 16 (1.0 in 16.16) leave the colours otherwise unchanged.
      sws_setColorspaceDetails(scaler_, coefficients, 1, coefficients, 1, 0, 1 << 16, 1 << 16);
    }
  }
  QImage picture(shown_, QImage::Format_BGR888);
  if (picture.isNull()) return false;
  if (inset_.size() != shown_) picture.fill(Qt::black);
  // The scaler writes an inset-sized picture starting at the inset's corner, with the full
  // picture's row stride, so the bars stay black.
  uint8_t* target[4] = {picture.bits() + inset_.y() * picture.bytesPerLine() + inset_.x() * 3,
                        nullptr, nullptr, nullptr};
  const int targetStrides[4] = {static_cast<int>(picture.bytesPerLine()), 0, 0, 0};
  // sws_scale returns the height it wrote; 0 or less means nothing was converted.
  if (sws_scale(scaler_, planes, strides, 0, captured_.height(), target, targetStrides) <= 0)
    return false;
  out = std::move(picture);
  return true;
}

bool CameraPicture::convert(const uint8_t* bytes, std::size_t size, QImage& out) {
  if (fourcc_ == V4L2_PIX_FMT_YUYV) {
    // YUYV uses two bytes per pixel: 640x480 needs 614400 bytes.
    const std::size_t needed = std::size_t(captured_.width()) * captured_.height() * 2;
    if (size < needed) return false;
    const uint8_t* planes[4] = {bytes, nullptr, nullptr, nullptr};
    const int strides[4] = {captured_.width() * 2, 0, 0, 0};
    return scale(planes, strides, AV_PIX_FMT_YUYV422, out);
  }
  // The size must fit the packet's int size field.
  if (!decoder_ || size == 0 || size > INT32_MAX) return false;
  // The decoder reads the packet while it is sent; the camera's buffer can be used as it is.
  packet_->data = const_cast<uint8_t*>(bytes);
  packet_->size = static_cast<int>(size);
  const int sent = avcodec_send_packet(decoder_, packet_);
  // The packet does not own the camera's bytes, so unref only resets its fields.
  av_packet_unref(packet_);
  if (sent < 0) return false;
  if (avcodec_receive_frame(decoder_, frame_) < 0) return false;
  bool ok = false;
  // The scaler was made for the captured size, so frames of another size are refused, as are
  // frames the decoder marks corrupt.
  if (frame_->width == captured_.width() && frame_->height == captured_.height() &&
      !(frame_->flags & AV_FRAME_FLAG_CORRUPT))
    ok = scale(frame_->data, frame_->linesize, frame_->format, out);
  // Frees the decoded picture before the next packet.
  av_frame_unref(frame_);
  return ok;
}

}  // namespace ovvideo
