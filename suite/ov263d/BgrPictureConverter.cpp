#include "ov263d/BgrPictureConverter.h"

#include <cstring>

extern "C" {
#include <libavutil/cpu.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace ov263d {

BgrPictureConverter::~BgrPictureConverter() {
  sws_freeContext(scaler_);
  av_frame_free(&bgr_);
}

bool BgrPictureConverter::prepare(const AVFrame& source) {
  if (scaler_ != nullptr && source.width == width_ && source.height == height_ &&
      source.format == format_)
    return true;
  sws_freeContext(scaler_);
  scaler_ = nullptr;
  av_frame_free(&bgr_);
  width_ = height_ = 0;
  format_ = -1;
  // The scaler aborts the process on a format it does not know instead of failing.
  if (sws_isSupportedInput(static_cast<AVPixelFormat>(source.format)) == 0) return false;
  bgr_ = av_frame_alloc();
  if (bgr_ == nullptr) return false;
  bgr_->format = AV_PIX_FMT_BGR24;
  bgr_->width = source.width;
  bgr_->height = source.height;
  // Aligned for the widest vectors this processor has (the frame allocator's default is less).
  if (av_frame_get_buffer(bgr_, static_cast<int>(av_cpu_max_align())) < 0) {
    av_frame_free(&bgr_);
    return false;
  }
  scaler_ = sws_getContext(source.width, source.height, static_cast<AVPixelFormat>(source.format),
                           source.width, source.height, AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr,
                           nullptr, nullptr);
  if (scaler_ == nullptr) return false;
  width_ = source.width;
  height_ = source.height;
  format_ = source.format;
  return true;
}

bool BgrPictureConverter::convert(const AVFrame& source, std::uint8_t* picture) {
  if (source.width <= 0 || source.height <= 0 || picture == nullptr) return false;
  if (!prepare(source)) return false;
  if (sws_scale(scaler_, source.data, source.linesize, 0, source.height, bgr_->data,
                bgr_->linesize) != source.height)
    return false;
  // Bottom-up: the top picture row goes to the last row of the caller's picture.
  const int bytes = rowBytes(source.width);
  const std::size_t used = static_cast<std::size_t>(source.width) * 3;
  for (int row = 0; row < source.height; ++row) {
    std::uint8_t* to = picture + static_cast<std::size_t>(bytes) * (source.height - 1 - row);
    std::memcpy(to, bgr_->data[0] + static_cast<std::ptrdiff_t>(row) * bgr_->linesize[0], used);
    std::memset(to + used, 0, static_cast<std::size_t>(bytes) - used);
  }
  return true;
}

}  // namespace ov263d
