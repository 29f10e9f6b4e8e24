// Decodes an AVI file with FFmpeg: every picture, scaled to the requested size as planar YUV
// 4:2:0 with its presentation time, and (on request) the first sound stream, resampled to
// 11025 Hz mono 16-bit samples and kept in memory.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Status.h"

namespace ovavicvt {

class AviMediaReader {
 public:
  static constexpr int kSoundRate = 11025;  // Hz of the samples in sound()

  struct Picture {
    const uint8_t* y = nullptr;
    const uint8_t* u = nullptr;
    const uint8_t* v = nullptr;
    int yStride = 0;  // bytes
    int uStride = 0;
    int vStride = 0;
    uint32_t timeMs = 0;  // presentation time from the source's start, rising
  };
  // Receives each picture in turn; a failure stops the reading with that failure.
  using PictureSink = std::function<platform::Status(const Picture&)>;

  AviMediaReader();
  ~AviMediaReader();
  AviMediaReader(const AviMediaReader&) = delete;
  AviMediaReader& operator=(const AviMediaReader&) = delete;

  // Opens the file as an AVI and prepares the decoders (withSound: the sound stream too, which
  // must then exist and be decodable).
  platform::Status open(const QString& path, bool withSound);

  int sourceWidth() const;  // pixels of the AVI's pictures
  int sourceHeight() const;
  int frameRate() const;        // pictures per second, rounded, 1..60
  uint32_t frameCount() const;  // as the file announces it (0 when it does not)

  // Reads the whole file, delivering pictures of width x height to the sink.
  platform::Status readAll(int width, int height, const PictureSink& sink);

  // The sound read by readAll, 11025 Hz mono.
  const std::vector<int16_t>& sound() const;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace ovavicvt
