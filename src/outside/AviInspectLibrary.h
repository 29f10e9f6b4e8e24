// The panel's view of the AVI inspection library: whether a file is an AVI with pictures (and
// their size) or with sound (CheckAviFormat, CheckAviAdo).
#pragma once

#include "tarvik/Tarvik.h"
