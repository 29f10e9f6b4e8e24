#include "StubMessage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "messagefile/MessageReader.h"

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
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    why = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    why = path + " is not a regular file";
    ::close(fd);
    return false;
  }
  bytes.resize(static_cast<size_t>(info.st_size));
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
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
  uint32_t length = frames.empty() ? 0 : frames.back().timeMs;
  if (soundTiming && soundTiming->bytes > 0) {
    const double soundMs =
        static_cast<double>(sound.size() / soundTiming->bytes) * soundTiming->ms;
    length = std::max(length, static_cast<uint32_t>(soundMs));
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
  const auto checked = messagefile::CheckMessage(message.file);
  if (!checked) return Broken(checked.error().error().toStdString());
  message.summary = checked.value();
  if (message.summary.empty) return message;  // State::None

  const messagefile::MessageReader reader(message.file);
  const messagefile::MessageHeader& header = message.summary.header;
  const auto video = reader.videoData(header);
  if (!video) return Broken(messagefile::DescribeReadError(video.error()));
  messagefile::FrameWalker walker = reader.frames(video.value(), header.version);
  while (const auto record = walker.next())
    message.frames.push_back({record->picture(), record->timeMs});
  if (walker.error() != messagefile::ReadError::None)
    return Broken(messagefile::DescribeReadError(walker.error()));
  if (message.frames.empty()) return Broken("the message holds no pictures");

  const auto audio = reader.audioData(header);
  if (!audio) return Broken(messagefile::DescribeReadError(audio.error()));
  if (!audio.value().empty() && message.summary.audioFormat) {
    message.soundFormat = message.summary.audioFormat;
    message.soundTiming = messagefile::SoundBufferTimingOf(*message.soundFormat, header.version);
    if (message.soundTiming) {
      const size_t whole = audio.value().size() / message.soundTiming->bytes;
      message.sound = audio.value().first(whole * message.soundTiming->bytes);
    }
  }
  message.state = StubMessage::State::Present;
  return message;
}

}  // namespace vextract
