// The first picture of a raw video data file (records with 16-bit length and picture offset
// fields) written as a 24-bit BMP of a given size: the thumbnail both players make.
#pragma once

#include <QString>

#include "outside/DecoderLibrary.h"

namespace player {

// Decodes with `record` as the decode record (its input and output are cleared afterwards).
// False when the file, the picture or the writing fails.
bool DecompressFirstFrame(const QString& videoFile, const QString& pictureFile, int width,
                          int height, H263DecodeRecord& record);

}  // namespace player
