// The wave player's protocol: the program `_wp.exe` plays a whole GSM 6.10 sound handed to it by
// copy-data and reports its progress to a player's window. Both sides take every number and
// name from here.
#pragma once

#include <cstdint>

namespace wp {

inline constexpr const char* kProgramName = "_wp.exe";
inline constexpr const char* kWindowTitle = "Wave-Player";  // its top-level window, found by title
inline constexpr const char* kWindowClass = "TWavePlayer";

// Requests to the wave player (sent; the answers mean nothing).
inline constexpr uint32_t kPause = 0x4001;
inline constexpr uint32_t kContinue = 0x4002;
inline constexpr uint32_t kStop = 0x4003;
inline constexpr uint32_t kPlay = 0x4004;
inline constexpr uint32_t kReportWindow = 0x4005;  // wParam: the report window's handle value
inline constexpr uint32_t kClose = 0x4006;         // stop and end the program
inline constexpr uint32_t kReset = 0x4008;         // forget the sound and the report window
inline constexpr uint32_t kSoundData = 3;          // copy-data dwData: the whole sound

// Reports to the player's window (posted).
inline constexpr uint32_t kReportEnd = 956;     // the sound ended or was stopped
inline constexpr uint32_t kReportBlocks = 957;  // wParam: 65-byte blocks played since play

// The sound: GSM 6.10, mono, 11025 samples per second, in 65-byte blocks.
inline constexpr uint32_t kSampleRate = 11025;
inline constexpr uint32_t kBlockBytes = 65;
// Milliseconds of sound per block as the player counts them (65 bytes at 2239 bytes per second).
inline constexpr double kMsPerBlock = 29.0308;

// The class a player's report window registers with. The wave player does not look it up: it
// turns the handle value it got with kReportWindow back into the window.
inline constexpr const char* kReportWindowClass = "TMyPlayerReports";

}  // namespace wp
