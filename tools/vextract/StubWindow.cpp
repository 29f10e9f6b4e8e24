/*
 * Derives the first window size and title from the picture size and message length, and the
 * centred area of the picture's aspect for any window size. PlanWindow runs once before a window
 * exists; FitPicture runs on every pictureArea() call, so it follows resizes.
 */
#include "StubWindow.h"

#include <cstdio>

#include "platform/SizeClass.h"

namespace vextract {

WindowPlan PlanWindow(int pictureWidth, int pictureHeight, uint32_t lengthMs) {
  WindowPlan plan;
  plan.pictureWidth = pictureWidth;
  plan.pictureHeight = pictureHeight;
  const auto sizeClass = platform::ClassOfPicture(pictureWidth, pictureHeight);
  // Only a picture of the small class is doubled on each side; every other class keeps the
  // picture's own size.
  const int scale = sizeClass == platform::SizeClass::Small ? 2 : 1;
  plan.width = pictureWidth * scale;
  plan.height = pictureHeight * scale;
  // Rounds to the nearest second: 89500 ms gives 90 s, titled 1:30, while 89499 ms gives 89 s,
  // titled 1:29.
  const uint32_t seconds = (lengthMs + 500) / 1000;
  char length[32];
  std::snprintf(length, sizeof length, "%u:%02u", seconds / 60, seconds % 60);
  plan.title = std::string("Video message \xE2\x80\x93 ") + length;  // an en dash
  return plan;
}

StubWindow::Area FitPicture(int pictureWidth, int pictureHeight, int windowWidth,
                            int windowHeight) {
  StubWindow::Area area;
  // Any zero or negative size gives an empty area at 0,0.
  if (pictureWidth <= 0 || pictureHeight <= 0 || windowWidth <= 0 || windowHeight <= 0) return area;
  // Widest first; the height follows the aspect, unless it does not fit.
  area.width = windowWidth;
  // The 64-bit product keeps width times height from overflowing int. Example: a 320x240 picture
  // in a 1000x500 window is 750 high at full width, too tall, so it becomes 666x500 at x 167, y 0.
  area.height = static_cast<int>(int64_t{windowWidth} * pictureHeight / pictureWidth);
  if (area.height > windowHeight) {
    area.height = windowHeight;
    area.width = static_cast<int>(int64_t{windowHeight} * pictureWidth / pictureHeight);
  }
  // A very thin aspect can round a side down to 0; each side is kept at least 1.
  if (area.width < 1) area.width = 1;
  if (area.height < 1) area.height = 1;
  area.x = (windowWidth - area.width) / 2;
  area.y = (windowHeight - area.height) / 2;
  return area;
}

}  // namespace vextract
