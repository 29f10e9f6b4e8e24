/*
 * Returns the size unchanged when it has a size class, else the display size of the class chosen
 * by its width alone.
 */
#include "ovavicvt/MessageSize.h"

#include "platform/SizeClass.h"

namespace ovavicvt {

MessageSize MessageSize::forPicture(int width, int height) {
  if (platform::ClassOfPicture(width, height)) return {width, height};
  const platform::PictureSize display = platform::DisplaySizeOf(platform::ClassHoldingWidth(width));
  return {display.width, display.height};
}

}  // namespace ovavicvt
