// Layout of the media information record that GetWexlo fills (96 bytes, 32-bit little-endian
// words). The panel reads the words at kVideoFrames and kSoundBlocks (content present when either
// is non-zero) and kClockFactor; the others describe the file for anyone who wants more.
#pragma once

#include <cstddef>
#include <cstdint>

namespace wexlo {

struct MediaRecord {
  static constexpr size_t kSize = 96;  // bytes written; the caller's record holds at least this

  static constexpr size_t kRecordSize = 0;   // 96
  static constexpr size_t kVideoFrames = 4;  // frames of the first video stream, 0 without
  static constexpr size_t kSoundBlocks = 8;  // length of the first sound stream in its blocks
  static constexpr size_t kWidth = 12;       // pixels
  static constexpr size_t kHeight = 16;      // pixels
  static constexpr size_t kVideoCodec = 20;  // FOURCC of the pictures (0 = uncompressed RGB)
  static constexpr size_t kFrameRate = 24;   // video rate / kFrameScale frames per second
  static constexpr size_t kFrameScale = 28;
  static constexpr size_t kMicroSecPerFrame = 32;  // from the AVI's main header
  static constexpr size_t kVideoMs = 36;           // video length, milliseconds
  static constexpr size_t kSoundFormat = 40;       // wave format tag (1 = PCM)
  static constexpr size_t kChannels = 44;
  static constexpr size_t kSampleRate = 48;  // Hz
  static constexpr size_t kAvgBytesPerSec = 52;
  static constexpr size_t kBlockAlign = 56;  // bytes
  static constexpr size_t kBitsPerSample = 60;
  static constexpr size_t kSoundMs = 64;  // sound length, milliseconds
  static constexpr size_t kStreamCount = 68;
  static constexpr size_t kFileSizeLow = 72;  // file size in bytes, low and high 32 bits
  static constexpr size_t kFileSizeHigh = 76;
  // 80..91: 0.
  // The playback clock's factor: microseconds per step of the media player's position. The
  // panel's media player counts positions in milliseconds, so this is always 1000, and
  // position x factor / 1,000,000 gives seconds.
  static constexpr size_t kClockFactor = 92;

  static constexpr uint32_t kMicroSecPerPositionStep = 1000;
};

}  // namespace wexlo
