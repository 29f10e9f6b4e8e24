// Where the mixer's two meters (ids 2 and 3) read their level: by default the current peak of
// the wave-in and wave-out devices open in this process (0 while none is open). Another source
// can be put in place, for example a device of a library that does not use the wave layer.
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
