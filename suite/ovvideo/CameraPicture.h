// Turns what a webcam delivers (an MJPEG picture or YUYV pixels, as V4L2 hands them over) into a
// picture of the size the program shows: decoded with FFmpeg's MJPEG decoder, converted and
// scaled with libswscale, with the aspect ratio kept (black bars where the shapes differ, never
// stretched). One converter serves one stream; it keeps its decoder and scaler between pictures.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <cstddef>
#include <cstdint>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace ovvideo {

class CameraPicture {
 public:
  CameraPicture();
  ~CameraPicture();
  CameraPicture(const CameraPicture&) = delete;
  CameraPicture& operator=(const CameraPicture&) = delete;

  // Pictures of `fourcc` (V4L2_PIX_FMT_MJPEG or V4L2_PIX_FMT_YUYV) at `captured` become
  // pictures of `shown`. False for another pixel format.
  bool setFormat(uint32_t fourcc, QSize captured, QSize shown);

  // Where a picture of `captured` lies in `shown` with its shape kept: centred, the full width
  // or the full height.
  static QRect Inset(QSize captured, QSize shown);

  // The picture in `bytes` (BGR, top row first, size `shown`); false when it cannot be decoded
  // (a broken transfer), and `out` is left alone.
  bool convert(const uint8_t* bytes, std::size_t size, QImage& out);

 private:
  bool scale(const uint8_t* const planes[], const int strides[], int format, QImage& out);
  void release();

  uint32_t fourcc_ = 0;
  QSize captured_;
  QSize shown_;
  QRect inset_;
  AVCodecContext* decoder_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  SwsContext* scaler_ = nullptr;
  int scalerFormat_ = -1;  // source pixel format the scaler was made for
};

}  // namespace ovvideo
