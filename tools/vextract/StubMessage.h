// The message a copy of the stub carries, read for playing with the message core: the checked
// header, the frame table and the sound with its plan (format, buffer size S and duration D),
// all pointing into the message file's bytes, which this object holds.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "messagecore/Check.h"
#include "messagecore/FrameTable.h"
#include "messagecore/SoundTiming.h"

namespace vextract {

struct StubMessage {
  enum class State { None, Present, Broken };
  State state = State::None;
  std::string problem;  // for Broken: one line

  std::vector<uint8_t> file;  // the whole message file
  messagecore::MessageSummary summary;
  messagecore::FrameTable frames;
  std::span<const uint8_t> sound;    // the whole buffers only (A / S x S); empty: no sound
  messagecore::SoundPlan soundPlan;  // its timing is set when the sound can be timed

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
