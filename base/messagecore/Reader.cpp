/*
 * Reads a message held in memory with every access bounds-checked. MessageReader turns the byte
 * ranges the header names into spans of the file, or into a ReadError when they do not fit.
 * FrameWalker steps through the video data one record at a time. It stops at the first length of
 * 0, the end of the data or a bad record, keeps why in its error, and returns nothing on every
 * later call. Returned spans point into the caller's data.
 */
#include "messagecore/Reader.h"

#include <algorithm>

#include "platform/LittleEndian.h"

namespace messagecore {

const char* DescribeReadError(ReadError error) {
  switch (error) {
    case ReadError::None:
      return "no error";
    case ReadError::HeaderOutOfRange:
      return "header area lies past the end of the file";
    case ReadError::NoVideo:
      return "header names no video data";
    case ReadError::VideoOutOfRange:
      return "video data runs past the end of the file";
    case ReadError::AudioLengthInvalid:
      return "sound length is negative";
    case ReadError::AudioOutOfRange:
      return "sound data runs past the end of the file";
    case ReadError::FormatBlockOutOfRange:
      return "format block runs past the end of the file";
    case ReadError::FrameHeadTruncated:
      return "frame record head is cut off at the end of the video data";
    case ReadError::FrameTooShort:
      return "frame record is shorter than its 8-byte head";
    case ReadError::FrameOutOfRange:
      return "frame record runs past the end of the video data";
  }
  return "unknown error";
}

std::optional<std::span<const uint8_t>> FrameRecord::pictureAtOffset() const {
  // An offset equal to the record length gives an empty picture; a larger one gives nothing.
  if (pictureOffset > record.size()) return std::nullopt;
  return record.subspan(pictureOffset);
}

FrameWalker::FrameWalker(std::span<const uint8_t> video, FrameLengthWidth width)
    : video_(video), width_(width) {}

std::optional<FrameRecord> FrameWalker::next() {
  if (done_) return std::nullopt;
  const std::span<const uint8_t> rest = video_.subspan(position_);
  const size_t fieldSize = width_ == FrameLengthWidth::Bits32 ? 4 : 2;
  auto stop = [&](ReadError error) -> std::optional<FrameRecord> {
    done_ = true;
    error_ = error;
    return std::nullopt;
  };
  if (rest.empty()) return stop(ReadError::None);
  if (rest.size() < fieldSize) {
    // A cut-off length field ends the walk when it reads as zero.
    const bool zero = std::all_of(rest.begin(), rest.end(), [](uint8_t b) { return b == 0; });
    return stop(zero ? ReadError::None : ReadError::FrameHeadTruncated);
  }
  const uint32_t length =
      fieldSize == 4 ? platform::GetLe32(rest.data()) : platform::GetLe16(rest.data());
  if (length == 0) return stop(ReadError::None);
  // Every record carries an 8-byte head, so a length below 8 cannot hold one.
  if (length < 8) return stop(ReadError::FrameTooShort);
  // A record that does not fit counts as a truncated head when fewer than 8 bytes remain, and
  // otherwise as running past the data.
  if (length > rest.size())
    return stop(rest.size() < 8 ? ReadError::FrameHeadTruncated : ReadError::FrameOutOfRange);

  FrameRecord record;
  record.offset = position_;
  record.length = length;
  record.record = rest.first(length);
  // In 16-bit records bytes 2 and 3 hold the picture offset; 32-bit records use that room for the
  // length and take 8. Bytes 4 to 7 hold the time in both.
  record.pictureOffset =
      fieldSize == 2 ? platform::GetLe16(rest.data() + 2) : static_cast<uint16_t>(8);
  record.timeMs = platform::GetLe32(rest.data() + 4);
  // position_ moves only after a record is accepted, so on a failure it stays at the start of the
  // bad record.
  position_ += length;
  return record;
}

std::optional<std::span<const uint8_t>> MessageReader::bytes(uint64_t offset,
                                                             uint64_t length) const {
  // Checks the offset first, then the length against the bytes left, so offset + length is never
  // computed and cannot wrap.
  if (offset > data_.size() || length > data_.size() - offset) return std::nullopt;
  return data_.subspan(static_cast<size_t>(offset), static_cast<size_t>(length));
}

std::optional<uint16_t> MessageReader::u16(uint64_t offset) const {
  const auto b = bytes(offset, 2);
  if (!b) return std::nullopt;
  return platform::GetLe16(b->data());
}

std::optional<uint32_t> MessageReader::u32(uint64_t offset) const {
  const auto b = bytes(offset, 4);
  if (!b) return std::nullopt;
  return platform::GetLe32(b->data());
}

std::optional<int32_t> MessageReader::i32(uint64_t offset) const {
  const auto value = u32(offset);
  if (!value) return std::nullopt;
  return static_cast<int32_t>(*value);
}

Result<MessageHeader, ReadError> MessageReader::header(uint32_t headerOffset) const {
  // Every field lies within the 60-byte area checked here, so the reads below cannot come back
  // empty.
  if (!bytes(headerOffset, kHeaderAreaSize)) return ReadError::HeaderOutOfRange;
  const uint64_t h = headerOffset;
  MessageHeader header;
  header.width = *u16(h + kWidthField);
  header.height = *u16(h + kHeightField);
  header.videoOffset = *u32(h + kVideoOffsetField);
  header.videoLength = *u32(h + kVideoLengthField);
  header.audioOffset = *u32(h + kAudioOffsetField);
  header.version = *u32(h + kVersionField);
  // The sound length is stored signed; a negative value is kept here and refused later by
  // audioData and formatBlock.
  header.audioLength = *i32(h + kAudioLengthField);
  return header;
}

Result<std::span<const uint8_t>, ReadError> MessageReader::videoData(
    const MessageHeader& header) const {
  // Either field at 0 is an error for video, while for sound a 0 just means there is none.
  if (header.videoOffset == 0 || header.videoLength == 0) return ReadError::NoVideo;
  if (const auto span = bytes(header.videoOffset, header.videoLength)) return *span;
  return ReadError::VideoOutOfRange;
}

Result<std::span<const uint8_t>, ReadError> MessageReader::audioData(
    const MessageHeader& header) const {
  if (header.audioLength < 0) return ReadError::AudioLengthInvalid;
  if (header.audioLength == 0 || header.audioOffset == 0) return std::span<const uint8_t>();
  if (const auto span = bytes(header.audioOffset, static_cast<uint64_t>(header.audioLength)))
    return *span;
  return ReadError::AudioOutOfRange;
}

Result<FormatBlock, ReadError> MessageReader::formatBlock(const MessageHeader& header) const {
  if (header.audioLength < 0) return ReadError::AudioLengthInvalid;
  // The block follows the sound as a 32-bit size at offset + length, then that many bytes; the sum
  // is taken in 64 bits so it cannot wrap.
  const uint64_t at =
      static_cast<uint64_t>(header.audioOffset) + static_cast<uint64_t>(header.audioLength);
  const auto size = u32(at);
  const auto block = size ? bytes(at + 4, *size) : std::nullopt;
  if (!block) return ReadError::FormatBlockOutOfRange;
  FormatBlock result;
  result.size = *size;
  result.bytes = *block;
  // A block shorter than 20 bytes is still returned, with its format empty, and the caller decides
  // what that means.
  result.format = DecodeAudioFormat(*block);
  return result;
}

FrameWalker MessageReader::frames(std::span<const uint8_t> video, uint32_t version) const {
  return FrameWalker(video, TraitsOfVersion(version).frameLength);
}

}  // namespace messagecore
