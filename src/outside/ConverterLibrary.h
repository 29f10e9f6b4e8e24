// The panel's view of the AVI converter library: the conversion of an AVI file into a message
// and the progress messages it posts to the conversion dialog.
#pragma once

#include "ovavicvt/AviConverter.h"
#include "ovavicvt/ConvertMessages.h"

namespace outside {

using ovavicvt::AviConverter;

// The progress messages, in the order a conversion sends them.
using ovavicvt::kSoundProgress;
using ovavicvt::kSoundStageDone;
using ovavicvt::kSoundStageStart;
using ovavicvt::kStopConverting;
using ovavicvt::kVideoProgress;
using ovavicvt::kVideoStageDone;
using ovavicvt::kVideoStageStart;

}  // namespace outside
