// Builds small message files for the core's tests, in plain C++: a stub of a few bytes with the
// marker "VDIM", the header area, frame records of the version's layout, sound bytes and the
// format block.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "messagecore/Format.h"

namespace messagecoretest {

using Bytes = std::vector<uint8_t>;

inline constexpr uint32_t kMarkerAt = 40;
inline constexpr uint32_t kHeaderAt = kMarkerAt + 4;   // H
inline constexpr uint32_t kStubSize = kHeaderAt + 64;  // where the video data starts

struct MessageShape {
  uint16_t width = 176;
  uint16_t height = 144;
  uint32_t version = messagecore::kVersionCurrent;
  std::vector<uint32_t> frameTimes = {0, 66, 133};
  uint32_t pictureBytes = 12;  // bytes of each (fake) picture
  uint32_t soundBytes = 0;     // A
  // The format block after the sound (versions from 0x20000 with sound); raw bytes.
  Bytes formatBlock =
      Bytes(messagecore::kGsmFormatBlock.begin(), messagecore::kGsmFormatBlock.end());
};

inline void Put16(Bytes& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void Append32(Bytes& b, uint32_t v) {
  b.resize(b.size() + 4);
  Put32(b, b.size() - 4, v);
}

inline Bytes VideoRecords(const MessageShape& shape) {
  Bytes video;
  const bool long32 = shape.version >= messagecore::kVersionLongFrames;
  for (size_t i = 0; i < shape.frameTimes.size(); ++i) {
    const size_t at = video.size();
    const uint32_t length = 8 + shape.pictureBytes;
    video.resize(at + length, static_cast<uint8_t>(0x40 + i));
    if (long32) {
      Put32(video, at, length);
    } else {
      Put16(video, at, static_cast<uint16_t>(length));
      Put16(video, at + 2, 8);
    }
    Put32(video, at + 4, shape.frameTimes[i]);
  }
  return video;
}

inline Bytes BuildMessage(const MessageShape& shape) {
  Bytes file(kStubSize, 'x');
  file[kMarkerAt] = 'V';
  file[kMarkerAt + 1] = 'D';
  file[kMarkerAt + 2] = 'I';
  file[kMarkerAt + 3] = 'M';
  const Bytes video = VideoRecords(shape);
  const uint32_t videoOffset = kStubSize;
  const uint32_t audioOffset = shape.soundBytes > 0 ? videoOffset + uint32_t(video.size()) : 0;
  Put16(file, kHeaderAt + messagecore::kWidthField, shape.width);
  Put16(file, kHeaderAt + messagecore::kHeightField, shape.height);
  Put32(file, kHeaderAt + messagecore::kVideoOffsetField, videoOffset);
  Put32(file, kHeaderAt + messagecore::kVideoLengthField, uint32_t(video.size()));
  Put32(file, kHeaderAt + messagecore::kAudioOffsetField, audioOffset);
  Put32(file, kHeaderAt + messagecore::kAudioLengthField, shape.soundBytes);
  Put32(file, kHeaderAt + messagecore::kVersionField, shape.version);
  file.insert(file.end(), video.begin(), video.end());
  file.resize(file.size() + shape.soundBytes, 0x55);
  if (shape.soundBytes > 0 && shape.version >= messagecore::kVersionFormatBlock) {
    Append32(file, uint32_t(shape.formatBlock.size()));
    file.insert(file.end(), shape.formatBlock.begin(), shape.formatBlock.end());
  }
  return file;
}

inline Bytes BlockOf(const messagecore::AudioFormat& format) {
  const auto block = messagecore::EncodeAudioFormat(format);
  return Bytes(block.begin(), block.end());
}

}  // namespace messagecoretest
