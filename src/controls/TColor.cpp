#include "controls/TColor.h"

namespace controls {

uint32_t ColorToRGB(TColor color) {
  if ((color & 0xFF000000u) == clSystemColor) {
    switch (color & 0xFFu) {
      case 5:
        return 0xFFFFFF;  // window background
      case 8:
        return 0x000000;  // window text
      case 15:
        return 0xC0C0C0;  // button face
      case 16:
        return 0x808080;  // button shadow
      case 17:
        return 0x808080;  // disabled text
      case 18:
        return 0x000000;  // button text
      case 20:
        return 0xFFFFFF;  // button highlight
      case 21:
        return 0x404040;  // 3D dark shadow
      case 22:
        return 0xDFDFDF;  // 3D light
      default:
        return 0x000000;
    }
  }
  return color & 0xFFFFFFu;
}

QColor toQColor(TColor color) {
  const uint32_t rgb = ColorToRGB(color);
  return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}

TColor fromQColor(const QColor& color) {
  return TColor(color.red()) | (TColor(color.green()) << 8) | (TColor(color.blue()) << 16);
}

}  // namespace controls
