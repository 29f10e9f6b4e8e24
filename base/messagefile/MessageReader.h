// Reads a message file held in memory, for the Qt side of the program: the plain core's reader
// (messagecore/Reader.h) with its results as platform::Result. Every offset and length is checked
// against the real size of the bytes given; anything past the end is an error result, never a
// read outside.
#pragma once

#include "messagecore/Reader.h"
#include "messagefile/MessageFormat.h"
#include "platform/Result.h"

#include <cstdint>
#include <optional>
#include <span>

namespace messagefile {

using messagecore::DescribeReadError;
using messagecore::FormatBlock;
using messagecore::FrameRecord;
using messagecore::FrameWalker;
using messagecore::MessageHeader;
using messagecore::ReadError;

class MessageReader {
 public:
  explicit MessageReader(std::span<const uint8_t> data) : core_(data) {}

  uint64_t size() const { return core_.size(); }
  std::span<const uint8_t> data() const { return core_.data(); }

  // Little-endian values and byte ranges; nothing when any byte lies past the end.
  std::optional<uint16_t> u16(uint64_t offset) const { return core_.u16(offset); }
  std::optional<uint32_t> u32(uint64_t offset) const { return core_.u32(offset); }
  std::optional<int32_t> i32(uint64_t offset) const { return core_.i32(offset); }
  std::optional<std::span<const uint8_t>> bytes(uint64_t offset, uint64_t length) const {
    return core_.bytes(offset, length);
  }

  // The header fields at H; HeaderOutOfRange unless H .. H+60 lies inside the data.
  platform::Result<MessageHeader, ReadError> header(uint32_t headerOffset) const {
    return Adapt(core_.header(headerOffset));
  }
  // The video data named by the header: NoVideo, VideoOutOfRange.
  platform::Result<std::span<const uint8_t>, ReadError> videoData(
      const MessageHeader& header) const {
    return Adapt(core_.videoData(header));
  }
  // The sound data named by the header; an empty span when the message has no sound (length 0
  // or offset 0): AudioLengthInvalid, AudioOutOfRange.
  platform::Result<std::span<const uint8_t>, ReadError> audioData(
      const MessageHeader& header) const {
    return Adapt(core_.audioData(header));
  }
  // The format block at audio offset + audio length: AudioLengthInvalid, FormatBlockOutOfRange.
  // Whether a reader reads it at all is its own decision (version 0x20000 and above, A > 0).
  platform::Result<FormatBlock, ReadError> formatBlock(const MessageHeader& header) const {
    return Adapt(core_.formatBlock(header));
  }

  // The frame records of the video data, in the record layout of the header's version.
  FrameWalker frames(std::span<const uint8_t> video, uint32_t version) const {
    return core_.frames(video, version);
  }

 private:
  template <typename T>
  static platform::Result<T, ReadError> Adapt(const messagecore::Result<T, ReadError>& result) {
    if (result) return result.value();
    return result.error();
  }

  messagecore::MessageReader core_;
};

}  // namespace messagefile
