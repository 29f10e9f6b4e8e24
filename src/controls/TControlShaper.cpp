/*
 * Keeps a window's mask in step with a TShapeMask. A change to the mask calls maskChanged, which
 * rebuilds region_ with RegionFromMask and reapplies it. setControlHandle and setShapeActive move
 * the mask to another window or take it off. applied_ records whether this object set a mask, so
 * release clears only a mask this object set.
 */
#include "controls/TControlShaper.h"

#include <vector>

namespace controls {

TControlShaper::TControlShaper(QObject* owner) : QObject(owner) {
  mask_.onChange = [this] { maskChanged(); };
}

// Clearing the callback stops the mask from calling into this object while it is being torn down.
TControlShaper::~TControlShaper() { mask_.onChange = nullptr; }

QRegion TControlShaper::RegionFromMask(const QImage& mask) {
  if (mask.isNull() || mask.width() < 1 || mask.height() < 1) return QRegion();
  const QImage image = mask.convertToFormat(QImage::Format_RGB32);
  // The top-left pixel sets the outside colour, compared without its alpha.
  const QRgb outside = image.pixel(0, 0) & 0xFFFFFF;
  const int w = image.width();

  std::vector<QRect> rects;
  std::vector<std::pair<int, int>> band;  // runs [start, end) of the band being built
  std::vector<std::pair<int, int>> runs;
  int bandTop = 0;
  // Each run of the finished band becomes a rectangle from bandTop down to bandBottom. For
  // example, rows 0 to 9 with the single run (2, 8) give QRect(2, 0, 6, 10).
  auto flush = [&](int bandBottom) {
    for (const auto& [start, end] : band)
      rects.emplace_back(start, bandTop, end - start, bandBottom - bandTop);
  };
  for (int y = 0; y < image.height(); ++y) {
    runs.clear();
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    int x = 0;
    while (x < w) {
      while (x < w && (line[x] & 0xFFFFFF) == outside) ++x;
      const int start = x;
      while (x < w && (line[x] & 0xFFFFFF) != outside) ++x;
      if (x > start) runs.emplace_back(start, x);
    }
    // Row 0 always opens a band. A flush of the empty starting band adds nothing.
    if (y > 0 && runs == band) continue;  // same runs as the row above: the band grows
    flush(y);
    band = runs;
    bandTop = y;
  }
  // The last band is closed at the bottom of the image.
  flush(image.height());

  QRegion region;
  if (!rects.empty()) region.setRects(rects.data(), int(rects.size()));
  return region;
}

void TControlShaper::maskChanged() {
  region_ = RegionFromMask(mask_.Image());
  apply();
}

void TControlShaper::setControlHandle(QWidget* window) {
  if (window == control_) return;
  // The mask comes off the old window before the new one takes the shape.
  release(control_);
  control_ = window;
  apply();
}

void TControlShaper::setShapeActive(bool active) {
  if (active == active_) return;
  active_ = active;
  if (active_)
    apply();
  else
    release(control_);
}

void TControlShaper::apply() {
  if (!active_ || !control_) return;
  if (region_.isEmpty()) {
    // No mask (or one with no inside): the window keeps its rectangle rather than vanishing.
    release(control_);
    return;
  }
  control_->setMask(region_);
  applied_ = true;
}

void TControlShaper::release(QWidget* window) {
  // A mask that this object did not set is left in place.
  if (window && applied_) window->clearMask();
  applied_ = false;
}

}  // namespace controls
