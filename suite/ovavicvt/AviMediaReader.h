// Decodes a video file with FFmpeg: every picture, scaled to the requested size as planar YUV
// 4:2:0 (8-bit, BT.601, limited range) with its presentation time, and (on request) one sound
// stream, resampled to mono 16-bit samples at a chosen rate and kept in memory. Besides AVI it
// reads whatever container FFmpeg demuxes (MP4, MOV, MKV, WebM, OGG, WAV): pictures are turned
// upright by the stream's display matrix, may be boxed into the requested size with their shape
// kept, and may be sampled down to a highest picture rate by their own times.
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
  static constexpr int kSoundRate = 11025;  // Hz of the samples in sound() unless asked otherwise

  enum class Sound {
    None,       // the sound is not read
    Required,   // the chosen sound stream must exist and decode
    IfPresent,  // read when the file has one
  };
  struct OpenOptions {
    bool anyContainer = false;  // false: the file is read as an AVI; true: as FFmpeg finds it
    Sound sound = Sound::None;
    bool picturesRequired = true;  // false: a file of sound only opens (readAll reads its sound)
    int soundRate = kSoundRate;    // Hz of sound()
    int maxPictureRate = 0;        // > 0: at most this many pictures per second (see readAll)
  };

  // How pictures meet the requested size.
  enum class Fit {
    Stretch,  // scaled to fill it
    Box,      // scaled with their shape kept and black bars added, unless the shapes differ by
              // at most kShapeTolerance (the class sizes are 4:3 pictures, CIF's with its
              // 12:11 pixels, so a 4:3 source fills them as it always did)
  };
  static constexpr double kShapeTolerance = 0.10;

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
  platform::Status open(const QString& path, const OpenOptions& options);

  bool hasPictures() const;  // a video stream is being read
  bool hasSound() const;     // a sound stream is being read

  int sourceWidth() const;  // pixels of the pictures as shown (upright, pixel shape applied)
  int sourceHeight() const;
  int rotation() const;         // degrees clockwise the stored pictures are turned: 0, 90, 180, 270
  int frameRate() const;        // pictures per second, rounded, 1..60 (1..maxPictureRate)
  uint32_t frameCount() const;  // as the file announces it (0 when it does not)
  // Pictures readAll will deliver about: the announced count, else the duration at the frame
  // rate; at least 1.
  uint32_t expectedPictures() const;
  const char* containerName() const;  // FFmpeg's name of the container ("avi", "matroska,webm")

  // Reads the whole file, delivering pictures of width x height to the sink. With a highest
  // picture rate, a picture is kept only when its own time is at least three quarters of that
  // rate's interval after the picture kept before it (pictures keep their own times).
  platform::Status readAll(int width, int height, const PictureSink& sink, Fit fit = Fit::Stretch);

  // The sound read so far by readAll, mono at the open's sound rate. It grows while readAll
  // runs, so a sink may take what has arrived.
  const std::vector<int16_t>& sound() const;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace ovavicvt
