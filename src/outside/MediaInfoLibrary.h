// The panel's view of the media information library: the record of an AVI's streams that
// GetWexlo fills, and the layout of that record (wexlo::MediaRecord).
#pragma once

#include "wexlo/MediaRecord.h"
#include "wexlo/Wexlo.h"
