// The self-playing message file as the Qt side of the program sees it: the format itself lives
// in the plain core (messagecore/Format.h) and is named here too; this header adds the header
// scan of a file named by a QString and the panel's LocateHeader.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

#include "messagecore/Format.h"

namespace messagefile {

// ---- The format, from the core
using messagecore::kAudioLengthField;
using messagecore::kAudioOffsetField;
using messagecore::kHeaderAreaSize;
using messagecore::kHeightField;
using messagecore::kMarkerScanLimit;
using messagecore::kVersionField;
using messagecore::kVideoLengthField;
using messagecore::kVideoOffsetField;
using messagecore::kWidthField;

using messagecore::kVersionCurrent;
using messagecore::kVersionFormatBlock;
using messagecore::kVersionFormatTiming;
using messagecore::kVersionLongFrames;

using messagecore::AudioFormat;
using messagecore::FrameLengthWidth;
using messagecore::kFormatBlockSize;
using messagecore::kFormatTagGsm610;
using messagecore::kFormatTagPcm;
using messagecore::kGsmBlockBytes;
using messagecore::kGsmBlockSamples;
using messagecore::kGsmFormat;
using messagecore::kGsmFormatBlock;

using messagecore::DecodeAudioFormat;
using messagecore::EncodeAudioFormat;
using messagecore::TraitsOfVersion;
using messagecore::VersionTraits;

using messagecore::kLargestSoundBuffer;
using messagecore::kLongestSoundBufferMs;
using messagecore::kSoundBufferBytes;
using messagecore::SoundBufferTiming;
using messagecore::SoundBufferTimingOf;
using messagecore::UnplayableSound;

using messagecore::ScanForHeader;

using messagecore::CheckPictureClass;
using messagecore::CompatibilityCode;
using messagecore::kAccepted;
using messagecore::kNeedsHalfSize;
using messagecore::kNeedsQuarterSize;
using messagecore::kNeedsVga;
using messagecore::kUnsupportedSize;
using messagecore::StringIdOfCompatibility;

// ---- Files named by a QString
// Scans the first kMarkerScanLimit bytes of the file. Nothing when the file cannot be read or
// holds no marker.
std::optional<uint32_t> FindHeaderInFile(const QString& path);

// The panel's scan: stores H in headerOffset and returns it. When the file holds no marker (or
// cannot be read) headerOffset keeps its previous value, which is returned.
int LocateHeader(const QString& path, int& headerOffset);

}  // namespace messagefile
