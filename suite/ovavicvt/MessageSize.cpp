#include "ovavicvt/MessageSize.h"

namespace ovavicvt {

MessageSize MessageSize::forPicture(int width, int height) {
  static constexpr MessageSize kShown[] = {
      {160, 120}, {176, 144}, {320, 240}, {352, 288}, {640, 480}};
  for (const auto& size : kShown)
    if (size.width == width && size.height == height) return size;
  if (width <= 176) return {176, 144};
  if (width <= 352) return {352, 288};
  return {640, 480};
}

}  // namespace ovavicvt
