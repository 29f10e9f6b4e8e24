/*
 * Maps file endings to containers without regard to case, and the 1..100 quality scale to each
 * encoder's CRF.
 */
#include "ovexport/ExportSettings.h"

#include <algorithm>
#include <cmath>

namespace ovexport {

std::optional<Container> ContainerForName(const QString& path) {
  const QString lower = path.toLower();
  if (lower.endsWith(QLatin1String(".mp4")) || lower.endsWith(QLatin1String(".m4a")))
    return Container::Mp4;
  if (lower.endsWith(QLatin1String(".webm"))) return Container::WebM;
  return std::nullopt;
}

// Quality 100 gives CRF 11 and quality 1 gives 51; qualities outside 1..100 are clamped first.
int X264Crf(int quality) { return int(std::lround(51.0 - 0.4 * std::clamp(quality, 1, 100))); }

// Quality 100 gives CRF 20 and quality 1 gives 63.
int Vp9Crf(int quality) { return int(std::lround(63.0 - 0.43 * std::clamp(quality, 1, 100))); }

}  // namespace ovexport
