// The picture size a converted message gets: the AVI's own size when it is one the panel shows
// (160x120, 176x144, 320x240, 352x288, 640x480); otherwise the display size of the class the
// picture's width falls in (up to 176: 176x144, up to 352: 352x288, above: 640x480).
#pragma once

namespace ovavicvt {

struct MessageSize {
  int width = 0;  // pixels
  int height = 0;

  static MessageSize forPicture(int width, int height);
  bool operator==(const MessageSize&) const = default;
};

}  // namespace ovavicvt
