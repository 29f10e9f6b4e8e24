// Sealing an AVI whose writing stopped midway (a full disk, a kill): the header holds no
// lengths yet, the pictures and sound end at the last piece that reached the disk, perhaps
// inside a chunk, and there is no index. The seal cuts it back to its last whole chunk, writes
// the lengths of what it holds into the header (in place, taking no space) and appends the
// index when the disk still takes it; without room for the index the file still plays and has
// its length.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

#include "platform/Result.h"

namespace workfiles {

struct SealedAvi {
  uint32_t pictures = 0;
  uint32_t microsecondsPerPicture = 0;  // from the main header
  int64_t bytes = 0;                    // the file's length after sealing
  int64_t soundMilliseconds = 0;        // of the sound stream, when there is one
};

// `takeSpace` (may be empty) is asked for the index's bytes before they are written; false
// leaves the index out.
platform::Result<SealedAvi> SealAvi(const QString& path,
                                    const std::function<bool(int64_t)>& takeSpace = {});

}  // namespace workfiles
