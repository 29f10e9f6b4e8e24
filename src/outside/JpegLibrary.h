// The panel's view of the JPEG library: writing a bitmap file as a JPEG file.
#pragma once

#include "plenjo/Plenjo.h"

namespace outside {

using ::Bitmap2Jpeg;

}  // namespace outside
