// The panel's view of the wave player program: the requests the older player sends it and the
// reports it posts back (its program name is among the companions, outside/Companions.h).
#pragma once

#include "wp/WavePlayerProtocol.h"

namespace outside::wavePlayer {

using wp::kProgramName;
using wp::kWindowTitle;

// Requests.
using wp::kClose;
using wp::kContinue;
using wp::kPause;
using wp::kPlay;
using wp::kReportWindow;
using wp::kReset;
using wp::kSoundData;
using wp::kStop;

// Reports, to the window of this class.
using wp::kMsPerBlock;
using wp::kReportBlocks;
using wp::kReportEnd;
using wp::kReportWindowClass;

}  // namespace outside::wavePlayer
