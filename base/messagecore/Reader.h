// Reads a message file held in memory: header fields, the video, sound and format-block spans,
// and the frame records of the video data. Every offset and length is checked against the real
// size of the bytes given; anything past the end is an error result, never a read outside.
#pragma once

#include "messagecore/Format.h"
#include "messagecore/Result.h"

#include <cstdint>
#include <optional>
#include <span>

namespace messagecore {

// Why a read gave no value: the error of a Result (None when the read succeeded).
enum class ReadError {
  None,
  HeaderOutOfRange,       // the header area H .. H+60 does not lie inside the data
  NoVideo,                // video offset or video length is 0
  VideoOutOfRange,        // video offset + length runs past the end
  AudioLengthInvalid,     // the signed sound length is negative
  AudioOutOfRange,        // sound offset + length runs past the end
  FormatBlockOutOfRange,  // the 32-bit F or the F bytes after it run past the end
  FrameHeadTruncated,     // fewer bytes than a record head remain and they are not all zero
  FrameTooShort,          // a record length between 1 and 7 (shorter than its own head)
  FrameOutOfRange,        // a record length runs past the end of the video data
};

// A one-line English description of an error, for tools and logs.
const char* DescribeReadError(ReadError error);

// The header fields as stored at H.
struct MessageHeader {
  uint16_t width = 0;        // pixels
  uint16_t height = 0;       // pixels
  uint32_t videoOffset = 0;  // file offset; 0 = no video
  uint32_t audioOffset = 0;  // file offset; 0 = no sound
  uint32_t videoLength = 0;  // bytes
  int32_t audioLength = 0;   // bytes; 0 = no sound
  uint32_t version = 0;
};

// The format block after the sound: the 32-bit F and the F bytes that follow it.
struct FormatBlock {
  uint32_t size = 0;                  // F
  std::span<const uint8_t> bytes;     // the F bytes
  std::optional<AudioFormat> format;  // decoded when F >= 20
};

// One frame record of the video data.
struct FrameRecord {
  uint32_t offset = 0;              // of the record, from the start of the video data
  uint32_t length = 0;              // L, the whole record including its 8-byte head
  uint16_t pictureOffset = 8;       // second 16-bit field of 16-bit records; 8 for 32-bit records
  uint32_t timeMs = 0;              // presentation time from the start of the message
  std::span<const uint8_t> record;  // all L bytes

  // The picture as the message player takes it: the L - 8 bytes from record offset 8.
  std::span<const uint8_t> picture() const { return record.subspan(8); }
  // The picture from pictureOffset (the older player's way); nothing when it lies past L.
  std::optional<std::span<const uint8_t>> pictureAtOffset() const;
};

// Walks the frame records of a video data span: each starts where the previous one ends; the
// walk ends at a length field of 0 or at the end of the data. A record that does not fit stops
// the walk with an error.
class FrameWalker {
 public:
  FrameWalker(std::span<const uint8_t> video, FrameLengthWidth width);

  // The next record, or nothing when the walk has ended (see error() for why).
  std::optional<FrameRecord> next();
  // ReadError::None when the walk ended regularly (so far).
  ReadError error() const { return error_; }
  // Bytes of the video data consumed so far.
  uint32_t position() const { return position_; }

 private:
  std::span<const uint8_t> video_;
  FrameLengthWidth width_;
  uint32_t position_ = 0;
  bool done_ = false;
  ReadError error_ = ReadError::None;
};

class MessageReader {
 public:
  explicit MessageReader(std::span<const uint8_t> data) : data_(data) {}

  uint64_t size() const { return data_.size(); }
  std::span<const uint8_t> data() const { return data_; }

  // Little-endian values and byte ranges; nothing when any byte lies past the end.
  std::optional<uint16_t> u16(uint64_t offset) const;
  std::optional<uint32_t> u32(uint64_t offset) const;
  std::optional<int32_t> i32(uint64_t offset) const;
  std::optional<std::span<const uint8_t>> bytes(uint64_t offset, uint64_t length) const;

  // The header fields at H; HeaderOutOfRange unless H .. H+60 lies inside the data.
  Result<MessageHeader, ReadError> header(uint32_t headerOffset) const;

  // The video data named by the header: NoVideo, VideoOutOfRange.
  Result<std::span<const uint8_t>, ReadError> videoData(const MessageHeader& header) const;
  // The sound data named by the header; an empty span when the message has no sound (length 0
  // or offset 0): AudioLengthInvalid, AudioOutOfRange.
  Result<std::span<const uint8_t>, ReadError> audioData(const MessageHeader& header) const;
  // The format block at audio offset + audio length: AudioLengthInvalid, FormatBlockOutOfRange.
  // Whether a reader reads it at all is its own decision (version 0x20000 and above, A > 0).
  Result<FormatBlock, ReadError> formatBlock(const MessageHeader& header) const;

  // The frame records of the video data, in the record layout of the header's version.
  FrameWalker frames(std::span<const uint8_t> video, uint32_t version) const;

 private:
  std::span<const uint8_t> data_;
};

}  // namespace messagecore
