// Names of new stills in the snapshot folder: "_sn" and a hexadecimal number, ".bmp". The name
// is taken by creating the file exclusively, so an older still is never written over.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace snapshot {

// Creates an empty new file "_sn<hex>.bmp" in `folder` and returns its full path; empty when no
// name could be had (folder missing or not writable, or every name tried is taken). Numbers come
// from the platform's temporary names ("_sn<hex>.tmp"), which are removed again; the search
// starts at `firstNumber` when given (tests), otherwise at a random number.
std::optional<QString> CreateStillFile(const QString& folder,
                                       std::optional<uint16_t> firstNumber = std::nullopt);

}  // namespace snapshot
