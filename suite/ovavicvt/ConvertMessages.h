// The progress messages the AVI converter sends to the window it was given while it runs: the
// video stage, then (only for an AVI with sound) the sound stage. The window may answer any of
// them with kStopConverting to stop the conversion.
#pragma once

#include <cstdint>

namespace ovavicvt {

inline constexpr uint32_t kVideoStageStart = 0x4032;  // lParam = number of steps
inline constexpr uint32_t kVideoProgress = 0x4033;    // wParam = step, 0 .. steps - 1
inline constexpr uint32_t kVideoStageDone = 0x4034;
inline constexpr uint32_t kSoundStageStart = 0x4035;  // lParam = number of steps
inline constexpr uint32_t kSoundProgress = 0x4036;    // wParam = step, 0 .. steps - 1
inline constexpr uint32_t kSoundStageDone = 0x4037;

// The answer to any of them that stops the conversion: nothing is written, the scratch files go.
inline constexpr intptr_t kStopConverting = 1;

}  // namespace ovavicvt
