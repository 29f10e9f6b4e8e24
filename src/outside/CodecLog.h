// The panel's view of the codec libraries' log: a component that calls the codec libraries
// itself routes their log lines first, so that nothing reaches the user's terminal.
#pragma once

#include "avlog/LibraryLog.h"

namespace outside {

// Takes the codec libraries' log over before a component's first call into them (once per
// process; later calls do nothing).
inline void RouteCodecLog() { avlog::Route(); }

}  // namespace outside
