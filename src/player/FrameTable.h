// The frame table of a message's video data and its seek points, as the plain core builds them
// (messagecore/FrameTable.h): the message player, "vmsg frame" and the player stub share it.
// Decoding pictures from the table is in player/FrameDecoding.h.
#pragma once

#include "messagecore/FrameTable.h"

namespace player {

// One entry of the frame table.
using VMFrame = messagecore::FrameEntry;

// The records of the video data in a message of a version, up to the first one that does not
// fit; the entries point into the video data.
using messagecore::BuildFrameTable;
// The nearest seek point at or before a frame; -1 when there is none.
using messagecore::SeekPointAtOrBefore;

}  // namespace player
