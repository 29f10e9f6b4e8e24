// Sealing the working files of a compressed or sound-only recording: each is cut back to its
// last whole record (a frame record, a 65-byte sound block) and its lengths are written from
// what is on disk, so a file left by a killed program reads as if the recording had stopped
// there. The AVI has its own routine (AviSeal.h).
#pragma once

#include <QString>
#include <cstdint>

#include "platform/Result.h"

namespace workfiles {

inline constexpr uint32_t kFrameHeadBytes = 8;  // 32-bit length (with the head), 32-bit time

struct SealedFrames {
  uint32_t records = 0;     // whole frame records kept
  uint32_t lastTimeMs = 0;  // time of the last one
  int64_t bytes = 0;        // the file's length after sealing
};

// Cuts a video data file back to its last whole frame record. A record counts when its length
// is at least its head and it ends inside the file; the file is cut where the first one that
// does not starts (a zero length ends the records too). Fails when the file cannot be opened or
// cut.
platform::Result<SealedFrames> SealFrameRecords(const QString& path);

struct SealedSound {
  int64_t dataBytes = 0;  // whole blocks kept
  uint32_t samplesPerSec = 0;
};

// Cuts a GSM 6.10 WAV with its data at byte 48 back to whole blocks and writes the RIFF and
// data lengths of what it holds. Fails on a file without the 48-byte GSM header.
platform::Result<SealedSound> SealGsmWav(const QString& path);

// Milliseconds of sound in `dataBytes` of GSM 6.10 at `samplesPerSec`.
int64_t GsmMilliseconds(int64_t dataBytes, uint32_t samplesPerSec);

}  // namespace workfiles
