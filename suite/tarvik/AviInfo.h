// What the header list of an AVI file says about it: the main header and each stream's header
// and format, as far as the inspection and media information operations need them.
#pragma once

#include <cstdint>
#include <vector>

namespace tarvik {

struct AviStreamInfo {
  enum class Kind { Video, Sound, Other };
  Kind kind = Kind::Other;
  uint32_t handler = 0;  // fccHandler of the stream header (codec FOURCC, may be 0)
  uint32_t scale = 0;    // time base: rate / scale units per second
  uint32_t rate = 0;
  uint32_t start = 0;       // first unit, in rate/scale units
  uint32_t length = 0;      // stream length in rate/scale units (frames for video, blocks for PCM)
  uint32_t sampleSize = 0;  // bytes per unit, 0 when the units vary in size

  // Video streams (from the bitmap header of the stream format).
  int32_t width = 0;   // pixels
  int32_t height = 0;  // pixels, always positive (top-down pictures are stored negative)
  uint16_t bitCount = 0;
  uint32_t compression = 0;  // FOURCC, 0 for uncompressed RGB

  // Sound streams (from the wave format record of the stream format).
  uint16_t formatTag = 0;
  uint16_t channels = 0;
  uint32_t samplesPerSec = 0;  // Hz
  uint32_t avgBytesPerSec = 0;
  uint16_t blockAlign = 0;  // bytes
  uint16_t bitsPerSample = 0;

  // Length of the stream in milliseconds (0 when the rate is unknown), saturated to 32 bits.
  uint32_t durationMs() const;
};

struct AviInfo {
  uint32_t microSecPerFrame = 0;  // main header
  uint32_t totalFrames = 0;       // main header (first RIFF only in large files)
  uint32_t width = 0;             // main header, pixels
  uint32_t height = 0;
  uint64_t fileSize = 0;  // bytes
  std::vector<AviStreamInfo> streams;

  // The first stream of the kind, or null.
  const AviStreamInfo* firstOf(AviStreamInfo::Kind kind) const;
  bool hasVideo() const { return firstOf(AviStreamInfo::Kind::Video) != nullptr; }
  bool hasSound() const { return firstOf(AviStreamInfo::Kind::Sound) != nullptr; }
  // Picture size: the video stream's bitmap header when it gives one, else the main header.
  uint32_t pictureWidth() const;
  uint32_t pictureHeight() const;
};

}  // namespace tarvik
