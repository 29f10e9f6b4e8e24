#include "PictureDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <cstring>

namespace vextract {

namespace {
// The largest picture H.263+ can describe, with room; anything bigger is refused.
constexpr int kLargestSide = 4096;
}  // namespace

void SetDecoderLogging(bool verbose) { av_log_set_level(verbose ? AV_LOG_INFO : AV_LOG_QUIET); }

PictureDecoder::PictureDecoder() {
  // The H.263 decoder reads H.263+ pictures too (the "h263p" decoder is the same code).
  const AVCodec* decoder = avcodec_find_decoder(AV_CODEC_ID_H263);
  if (decoder == nullptr) return;
  codec_ = avcodec_alloc_context3(decoder);
  packet_ = av_packet_alloc();
  received_ = av_frame_alloc();
  last_ = av_frame_alloc();
  if (codec_ == nullptr || packet_ == nullptr || received_ == nullptr || last_ == nullptr) {
    avcodec_free_context(&codec_);
    return;
  }
  codec_->thread_count = 1;
  if (avcodec_open2(codec_, decoder, nullptr) < 0) avcodec_free_context(&codec_);
}

PictureDecoder::~PictureDecoder() {
  sws_freeContext(scaler_);
  av_frame_free(&last_);
  av_frame_free(&received_);
  av_packet_free(&packet_);
  avcodec_free_context(&codec_);
}

bool PictureDecoder::decode(std::span<const uint8_t> picture) {
  if (codec_ == nullptr || picture.empty() || picture.size() > (1u << 26)) return false;
  // The decoder reads a little past its input: it gets a padded copy.
  if (av_new_packet(packet_, static_cast<int>(picture.size())) < 0) return false;
  std::memcpy(packet_->data, picture.data(), picture.size());
  const int sent = avcodec_send_packet(codec_, packet_);
  av_packet_unref(packet_);
  if (sent < 0 && sent != AVERROR(EAGAIN)) return false;
  bool got = false;
  while (avcodec_receive_frame(codec_, received_) == 0) {
    if (received_->width > 0 && received_->height > 0 && received_->width <= kLargestSide &&
        received_->height <= kLargestSide) {
      av_frame_unref(last_);
      av_frame_move_ref(last_, received_);
      got = true;
    } else {
      av_frame_unref(received_);
    }
  }
  return got;
}

bool PictureDecoder::hasPicture() const { return last_ != nullptr && last_->data[0] != nullptr; }

bool PictureDecoder::scale(int width, int height, bool lsbFirst, ScaledPicture& out) {
  if (!hasPicture() || width <= 0 || height <= 0 || width > 16384 || height > 16384) return false;
  // The scaler is made again only when a side, the pixel format or the byte order changes
  // (swscale's own cache does not recognise a context it set up, and would make it anew for
  // every picture).
  const ScalerKey key{last_->width, last_->height, last_->format, width, height, lsbFirst};
  if (scaler_ == nullptr || !(key == scalerKey_)) {
    sws_freeContext(scaler_);
    scaler_ = sws_getContext(last_->width, last_->height, static_cast<AVPixelFormat>(last_->format),
                             width, height, lsbFirst ? AV_PIX_FMT_BGR0 : AV_PIX_FMT_0RGB,
                             SWS_BICUBIC, nullptr, nullptr, nullptr);
    scalerKey_ = key;
    ++scalersMade_;
  }
  if (scaler_ == nullptr) return false;
  out.width = width;
  out.height = height;
  out.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  uint8_t* planes[4] = {out.pixels.data(), nullptr, nullptr, nullptr};
  const int strides[4] = {width * 4, 0, 0, 0};
  return sws_scale(scaler_, last_->data, last_->linesize, 0, last_->height, planes, strides) ==
         height;
}

}  // namespace vextract
