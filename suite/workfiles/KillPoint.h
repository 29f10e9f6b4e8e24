// A test hook that kills the program at a chosen point of a recording, so the tests can check
// what a crash leaves behind. It is armed by the environment variable CORVANA_KILL_AT:
//   after:NAME:N   right after the N-th piece (a frame record, a sound block, an AVI write) of
//                  the working file NAME reached the file
//   mid:NAME:N     with only the first half of that piece written
//   seal           in the middle of sealing (files cut, lengths not yet written)
//   assemble       while the files are being turned into the saved file
// Unset (always, outside the tests) it costs one test of a flag per piece.
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>

namespace workfiles {

class KillPoint {
 public:
  static void afterPiece(const QString& path, uint64_t piece);
  // Writes half of the piece at `offset` of `fd` first.
  static void midPiece(const QString& path, uint64_t piece, int fd, int64_t offset,
                       const void* data, std::size_t length);
  // `step` is "seal" or "assemble".
  static void at(const char* step);
};

}  // namespace workfiles
