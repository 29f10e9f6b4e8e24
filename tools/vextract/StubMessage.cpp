/*
 * Loads a message file into memory and checks it with the message core. For a non-empty message it
 * then builds the frame table from the video data, plans the sound from the version and the
 * optional format block, and cuts the sound to whole buffers. Any failure gives Broken with a
 * one-line reason. A file that checks as empty gives None, with its bytes still held. The sound
 * span is cut from the reader's view of `file`, which the message itself holds.
 */
#include "StubMessage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "messagecore/Reader.h"

namespace vextract {

namespace {

StubMessage Broken(std::string problem) {
  StubMessage message;
  message.state = StubMessage::State::Broken;
  message.problem = std::move(problem);
  return message;
}

// The whole file, or why not.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& why) {
  // O_CLOEXEC keeps the descriptor from leaking into any program started later.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    why = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat info {};
  // A failed fstat is reported the same way as a file that is not regular.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    why = path + " is not a regular file";
    ::close(fd);
    return false;
  }
  // Every offset of a message is 32 bits: anything larger is no message.
  if (info.st_size > 0xFFFFFFFFll) {
    why = path + " is too large to be a message";
    ::close(fd);
    return false;
  }
  // The size comes from fstat; if the file shrinks before it is read, read returns 0 and the load
  // fails without an errno text.
  bytes.resize(static_cast<size_t>(info.st_size));
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
    // A read interrupted by a signal is simply tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      why = "cannot read " + path + (got < 0 ? std::string(": ") + std::strerror(errno) : "");
      ::close(fd);
      return false;
    }
    done += static_cast<size_t>(got);
  }
  ::close(fd);
  return true;
}

}  // namespace

uint32_t StubMessage::lengthMs() const {
  // The last table entry's time counts as the last picture's time; an empty table counts as 0.
  uint32_t length = frames.empty() ? 0 : frames.back().Time;
  // Sound only counts when it can be timed; its end is its buffer count times D, and the later of
  // the two ends wins.
  if (soundPlan.timing && !sound.empty()) {
    const int buffers =
        messagecore::SoundBufferCount(static_cast<uint32_t>(sound.size()), soundPlan.timing->bytes);
    length = std::max(length, messagecore::SoundClockMs(buffers, soundPlan.timing->ms));
  }
  return length;
}

StubMessage ReadStubMessage(const std::string& path) {
  std::vector<uint8_t> bytes;
  std::string why;
  if (!ReadWholeFile(path, bytes, why)) return Broken(why);
  return ReadStubMessage(std::move(bytes));
}

StubMessage ReadStubMessage(std::vector<uint8_t> bytes) {
  StubMessage message;
  message.file = std::move(bytes);
  const auto checked = messagecore::CheckMessage(message.file);
  if (!checked) return Broken(checked.error().text);
  message.summary = checked.value();
  // The summary is kept even though there is nothing to play.
  if (message.summary.empty) return message;  // State::None

  const messagecore::MessageReader reader(message.file);
  const messagecore::MessageHeader& header = message.summary.header;
  const auto video = reader.videoData(header);
  if (!video) return Broken(messagecore::DescribeReadError(video.error()));
  messagecore::ReadError walk = messagecore::ReadError::None;
  message.frames = messagecore::BuildFrameTable(video.value(), header.version, &walk);
  if (walk != messagecore::ReadError::None) return Broken(messagecore::DescribeReadError(walk));
  // A message whose frame table is empty cannot be shown, so it is refused rather than played as
  // sound alone.
  if (message.frames.empty()) return Broken("the message holds no pictures");

  const auto audio = reader.audioData(header);
  if (!audio) return Broken(messagecore::DescribeReadError(audio.error()));
  std::span<const uint8_t> block;
  // The format block is read only when the version's traits call for it and there is audio;
  // otherwise PlanSound gets an empty span.
  if (message.summary.traits.readsFormatBlock && header.audioLength > 0) {
    const auto read = reader.formatBlock(header);
    if (!read) return Broken(messagecore::DescribeReadError(read.error()));
    block = read.value().bytes;
  }
  message.soundPlan = messagecore::PlanSound(header.version, block);
  // Without timing, the sound stays empty and is ignored by lengthMs and by playback.
  if (!audio.value().empty() && message.soundPlan.timing) {
    const uint32_t bufferBytes = message.soundPlan.timing->bytes;
    const int buffers =
        messagecore::SoundBufferCount(static_cast<uint32_t>(audio.value().size()), bufferBytes);
    // Only whole buffers are kept: with 2 counted buffers of 4000 bytes, the first 8000 bytes.
    message.sound = audio.value().first(static_cast<size_t>(buffers) * bufferBytes);
  }
  message.state = StubMessage::State::Present;
  return message;
}

}  // namespace vextract
