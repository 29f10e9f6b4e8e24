// What an export writes: the container and its codecs, the quality or a size to stay under, and
// the encoder settings every export uses (the benchmark runs the ffmpeg command line with the
// same ones).
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace ovexport {

enum class Container {
  Mp4,   // H.264 Main (level 3.0 at most), yuv420p, AAC-LC 48 kHz, index at the front
  WebM,  // VP9 yuv420p, Opus 48 kHz
};

// The container a file name asks for: .mp4 and .m4a MP4, .webm WebM; nothing otherwise.
std::optional<Container> ContainerForName(const QString& path);

struct ExportSettings {
  Container container = Container::Mp4;
  int quality = 70;      // 1..100 (clamped), the panel's compression quality scale
  int64_t maxBytes = 0;  // > 0: aim the whole file at this size instead of a quality
};

// Progress and Cancel of one export, called on the exporting thread.
struct ExportCallbacks {
  std::function<void(double done)> progress;  // 0..1, rising
  std::function<bool()> cancelled;            // true: stop as soon as possible
};

// The encoders' fixed settings.
inline constexpr const char* kX264Preset = "veryfast";
inline constexpr const char* kX264Profile = "main";
inline constexpr const char* kX264Level = "3.0";
inline constexpr int kX264MaxRate = 10000000;  // bits/s: level 3.0's ceiling for Main
inline constexpr const char* kVp9Deadline = "good";
inline constexpr int kVp9CpuUsed = 5;
inline constexpr int kEncoderThreads = 2;    // the encoders' threads (this machine's cores)
inline constexpr int kSoundRate = 48000;     // Hz of the exported sound
inline constexpr int kSoundBitRate = 64000;  // bits/s of the exported (mono) sound

// The encoders' constant-quality values for a quality 1..100: 70 gives x264 CRF 23 and VP9 CRF 33.
int X264Crf(int quality);
int Vp9Crf(int quality);

}  // namespace ovexport
