// The panel's view of the codec libraries' log: a component that calls the codec libraries
// itself routes their log lines first, so that nothing reaches the user's terminal.
#pragma once

#include "avlog/LibraryLog.h"
