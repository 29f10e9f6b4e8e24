// Checks a whole message file held in memory, for the Qt side of the program: the plain core's
// check (messagecore/Check.h) with its failure as a platform::Status. Used by the vmsg tool and
// the player stub; the first problem found is given as one line of text.
#pragma once

#include "messagecore/Check.h"
#include "messagefile/MessageReader.h"
#include "platform/Result.h"

#include <span>

namespace messagefile {

using messagecore::MessageSummary;

// Checks everything a player reads, and refuses sound whose format no player can time or play
// (a sample rate, channel count, block align or byte rate of 0). An empty stub (no video, no
// sound named) is ok with summary.empty set. A failure's text is one line.
platform::Result<MessageSummary> CheckMessage(std::span<const uint8_t> file);

}  // namespace messagefile
