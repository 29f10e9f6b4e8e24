// Encodes a BMP picture as a baseline JPEG file with libjpeg-turbo. The file appears under its
// name only when it is complete: it is written beside the target and renamed into place.
#pragma once

#include <string>

#include "plenjo/BmpImage.h"

namespace plenjo {

class JpegWriter {
 public:
  // quality 1..100 (values outside are clamped); at 90 and above the colour planes keep full
  // resolution (4:4:4), below that they are halved both ways (4:2:0).
  static bool write(const BmpImage& image, const QString& path, int quality);
};

}  // namespace plenjo
