// Where the mixer's two meters (ids 2 and 3) read their level. The input level comes by
// default from a monitoring wave-in stream that the mixer opens on first reading; the output
// level from whatever the playing side registers here (0 while nothing is registered).
#pragma once

#include <cstdint>
#include <functional>

namespace olvmixer {

// A level reading: the current peak magnitude, 0..32767.
using LevelSource = std::function<uint32_t()>;

// Puts `source` behind meter id 2 (kInputLevel) or 3 (kOutputLevel); an empty source brings
// back the default. False for other ids. Safe from any thread; the source is called on the
// thread that calls MixerGetValue.
bool MixerSetLevelSource(uint32_t id, LevelSource source);

}  // namespace olvmixer
