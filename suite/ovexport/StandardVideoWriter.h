// Writes one standard video file with FFmpeg: pictures (planar YUV 4:2:0 at the file's size, each
// at its own time in milliseconds) and mono 16-bit sound, encoded as the settings say and muxed
// with a 1/1000 time base for the pictures. Each picture lasts until the next one's time; the last
// one until the end time given to finish. Used on one thread at a time.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>

#include "ovexport/ExportSettings.h"
#include "platform/Status.h"

namespace ovexport {

class StandardVideoWriter {
 public:
  struct Layout {
    int width = 0;  // pixels, even; 0: no pictures
    int height = 0;
    int frameRate = 15;  // pictures per second about, for the encoder's rate control
    int soundRate = 0;   // Hz of the sound handed in; 0: no sound
    double seconds = 0;  // the whole length, for a size to stay under
  };

  StandardVideoWriter();
  ~StandardVideoWriter();
  StandardVideoWriter(const StandardVideoWriter&) = delete;
  StandardVideoWriter& operator=(const StandardVideoWriter&) = delete;

  // Opens the encoders and writes the file's head at `path` (written in place).
  platform::Status open(const QString& path, const Layout& layout, const ExportSettings& settings);

  // One picture at `timeMs` (later than the previous one's).
  platform::Status writePicture(const uint8_t* y, int yStride, const uint8_t* u, int uStride,
                                const uint8_t* v, int vStride, uint32_t timeMs);
  // More sound, following what came before.
  platform::Status writeSound(const int16_t* samples, size_t count);
  // Ends both streams (the last picture lasts until endMs) and closes the file.
  platform::Status finish(uint32_t endMs);

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace ovexport
