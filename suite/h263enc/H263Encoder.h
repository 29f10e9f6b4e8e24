// Compresses pictures one at a time into H.263 pictures for video messages: baseline H.263 for
// the five standard sizes, H.263+ (custom picture size) for every other size. Used by the capture
// library for compressed recording and by the AVI converter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Status.h"

namespace h263enc {

class H263Encoder {
 public:
  struct Settings {
    // Picture size in pixels. Width 16..2048 and a multiple of 4; height 16..1152 and even.
    // 128x96, 176x144, 352x288, 704x576 and 1408x1152 are coded as baseline H.263, every other
    // size as H.263+ with a custom picture format. A height that is not a multiple of 4 (such as
    // 234) is coded 2 rows taller with copies of the top row added above the picture, so that
    // the first `height` rows of the decoded bottom-up picture are exactly the given picture.
    int width = 176;
    int height = 144;
    int frameRate = 15;  // pictures per second, 1..60; sets the intra picture interval
    // Compression quality in percent, 1..100 (values below 1 count as 1, above 100 as 100);
    // mapped to a fixed quantiser by quantiserForQuality: higher quality, smaller quantiser.
    int quality = 70;
  };

  struct EncodedPicture {
    std::vector<std::uint8_t> data;  // one complete compressed picture, starting with its PSC
    bool intra = false;              // true for an intra picture (decodes without its predecessor)
  };

  H263Encoder();
  ~H263Encoder();
  H263Encoder(const H263Encoder&) = delete;
  H263Encoder& operator=(const H263Encoder&) = delete;

  // Starts a new stream with these settings (closing any previous one). The first picture of a
  // stream is always intra.
  platform::Status open(const Settings& settings);
  void close();
  bool isOpen() const;
  const Settings& settings() const;

  // Encodes one picture given as 24-bit pixels (blue, green, red), bottom row first, each row
  // padded to a multiple of 4 bytes: the decoder's output layout. `length` must cover
  // bgrRowBytes(width) x height bytes. `timeMs` is the picture's presentation time in
  // milliseconds (non-decreasing); it is used only to place intra pictures.
  platform::Status encodeBgr(const std::uint8_t* pixels, std::size_t length, std::uint32_t timeMs,
                             EncodedPicture& out);

  // Encodes one picture given as planar YUV 4:2:0 (BT.601, limited range): a width x height
  // luma plane and two (width/2) x (height/2) chroma planes, top row first, with their own row
  // strides in bytes (each at least the plane's width).
  platform::Status encodeYuv420(const std::uint8_t* y, int yStride, const std::uint8_t* u,
                                int uStride, const std::uint8_t* v, int vStride,
                                std::uint32_t timeMs, EncodedPicture& out);

  // Makes the next picture an intra picture.
  void requestIntra();

  // Intra pictures come at least every 2 seconds: at the latest after intraInterval(frameRate)
  // pictures (2 x frameRate) or when 2000 ms of presentation time have passed since the last one.
  static int intraInterval(int frameRate);
  static constexpr std::uint32_t kMaxIntraDistanceMs = 2000;

  // quantiser = 31 - round((quality - 1) x 29 / 99) after clamping quality to 1..100:
  // quality 1 gives 31 (coarsest), 100 gives 2 (finest); never increases with quality.
  static int quantiserForQuality(int quality);

  // Height of the coded (and decoded) pictures for a picture height: rounded up to a multiple of 4.
  static int codedHeight(int height);

  // True for the five baseline sizes.
  static bool isBaselineSize(int width, int height);

  // Bytes per row of a 24-bit bottom-up picture of this width (padded to 4).
  static std::size_t bgrRowBytes(int width);

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace h263enc
