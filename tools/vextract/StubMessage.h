// The message a copy of the stub carries, read for playing: the checked header, the frame
// table (each picture's bytes and time) and the sound with its buffer timing, all pointing into
// the message file's bytes, which this object holds.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "messagefile/MessageCheck.h"
#include "messagefile/MessageFormat.h"

namespace vextract {

// One picture of the message.
struct StubFrame {
  std::span<const uint8_t> picture;  // one compressed H.263 picture
  uint32_t timeMs = 0;               // when it is due, from the start of the message
};

struct StubMessage {
  enum class State { None, Present, Broken };
  State state = State::None;
  std::string problem;  // for Broken: one line

  std::vector<uint8_t> file;  // the whole message file
  messagefile::MessageSummary summary;
  std::vector<StubFrame> frames;
  std::span<const uint8_t> sound;                      // the whole buffers only (A / S x S)
  std::optional<messagefile::AudioFormat> soundFormat;  // set when there is sound
  std::optional<messagefile::SoundBufferTiming> soundTiming;

  // The length of the message as the recipient sees it: the later of the last picture's time
  // and the end of the sound.
  uint32_t lengthMs() const;
};

// Reads and checks the message file `path`. A file without a message (the plain stub) gives
// None; one whose header, pictures or sound do not hold together gives Broken and why.
StubMessage ReadStubMessage(const std::string& path);
// The same for bytes already in memory (taken over).
StubMessage ReadStubMessage(std::vector<uint8_t> bytes);

}  // namespace vextract
