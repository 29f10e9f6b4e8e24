// Messages for the player stub's tests, built in memory: real H.263 pictures of any size (made
// by the ffmpeg command line once per size), frame records of the version's layout, and sound
// of each kind the format allows (GSM 6.10 from the test data, PCM).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "messagecore/Format.h"

namespace vextract::test {

using Bytes = std::vector<uint8_t>;

// `count` pictures of width x height, in order (empty when ffmpeg cannot make them).
const std::vector<Bytes>& Pictures(int width, int height, int count);

// The body of the first "data" chunk of a WAV file of the sound test data ("tone8000_gsm.wav").
Bytes WavData(const char* name);

struct MessageShape {
  int width = 176;
  int height = 144;
  uint32_t version = messagecore::kVersionCurrent;
  int pictures = 6;
  uint32_t frameStepMs = 100;
  Bytes sound;                                     // empty: none
  std::optional<messagecore::AudioFormat> format;  // the format block (versions from 0x20000)
};

// A whole message file: a small stub with its marker, the header, the video, the sound and the
// format block.
Bytes BuildMessage(const MessageShape& shape);

}  // namespace vextract::test
