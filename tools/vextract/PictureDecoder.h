// Decodes the message's H.263 and H.263+ pictures with FFmpeg's decoder (linked statically) and
// scales the last one to the window's drawing size as 32-bit pixels, smoothly.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace vextract {

// Pixels of 4 bytes, the display's order: B, G, R, unused (a least-significant-byte-first
// display) or unused, R, G, B.
struct ScaledPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // width x height x 4, rows without padding
};

class PictureDecoder {
 public:
  PictureDecoder();
  ~PictureDecoder();
  PictureDecoder(const PictureDecoder&) = delete;
  PictureDecoder& operator=(const PictureDecoder&) = delete;

  // False when the decoder could not be set up.
  bool valid() const { return codec_ != nullptr; }

  // Decodes one picture (each in order: the next one builds on it). False when it did not
  // decode; the last good picture stays.
  bool decode(std::span<const uint8_t> picture);
  bool hasPicture() const;

  // The last good picture scaled to width x height; false when there is none.
  bool scale(int width, int height, bool lsbFirst, ScaledPicture& out);
  // How many scalers were set up so far (one per size and format met).
  int scalersMade() const { return scalersMade_; }

 private:
  AVCodecContext* codec_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* received_ = nullptr;
  AVFrame* last_ = nullptr;
  struct ScalerKey {
    int sourceWidth = 0, sourceHeight = 0, sourceFormat = -1, width = 0, height = 0;
    bool lsbFirst = true;
    bool operator==(const ScalerKey&) const = default;
  };
  SwsContext* scaler_ = nullptr;
  ScalerKey scalerKey_;
  int scalersMade_ = 0;
};

// FFmpeg's own log stays quiet unless asked for.
void SetDecoderLogging(bool verbose);

}  // namespace vextract
