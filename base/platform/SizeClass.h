// The panel's three picture size classes and the sizes that belong to each: the display size of
// the class (176x144 Small, 352x288 Big, 640x480 VGA) and the picture sizes a class plays as they
// are (its display size, and for Small and Big the inset size 160x120 or 320x240). Every place
// that sorts a picture, a camera format or a panel into a class asks here.
#pragma once

#include <optional>

namespace platform {

// In the order of the panel's VdoSize (0 Small, 1 Big, 2 VGA).
enum class SizeClass { Small = 0, Big = 1, Vga = 2 };

struct PictureSize {
  int width = 0;  // pixels
  int height = 0;
  constexpr bool operator==(const PictureSize&) const = default;
};

inline constexpr SizeClass kSizeClasses[] = {SizeClass::Small, SizeClass::Big, SizeClass::Vga};

// The size a class is shown at.
constexpr PictureSize DisplaySizeOf(SizeClass sizeClass) {
  switch (sizeClass) {
    case SizeClass::Small:
      return {176, 144};
    case SizeClass::Big:
      return {352, 288};
    case SizeClass::Vga:
      break;
  }
  return {640, 480};
}

// The smaller picture a class shows in the middle of its display size; VGA has none.
constexpr std::optional<PictureSize> InsetSizeOf(SizeClass sizeClass) {
  switch (sizeClass) {
    case SizeClass::Small:
      return PictureSize{160, 120};
    case SizeClass::Big:
      return PictureSize{320, 240};
    case SizeClass::Vga:
      break;
  }
  return std::nullopt;
}

// The class whose display size is exactly width x height.
constexpr std::optional<SizeClass> ClassOfDisplaySize(int width, int height) {
  for (SizeClass sizeClass : kSizeClasses)
    if (DisplaySizeOf(sizeClass) == PictureSize{width, height}) return sizeClass;
  return std::nullopt;
}

// True when width x height is the inset size of some class.
constexpr bool IsInsetSize(int width, int height) {
  for (SizeClass sizeClass : kSizeClasses)
    if (InsetSizeOf(sizeClass) == PictureSize{width, height}) return true;
  return false;
}

// The class that plays a picture of exactly width x height as it is (at its display size or as
// its inset); none for any other size.
constexpr std::optional<SizeClass> ClassOfPicture(int width, int height) {
  for (SizeClass sizeClass : kSizeClasses)
    if (DisplaySizeOf(sizeClass) == PictureSize{width, height} ||
        InsetSizeOf(sizeClass) == PictureSize{width, height})
      return sizeClass;
  return std::nullopt;
}

// The smallest class whose display width holds `width` (up to 176 Small, up to 352 Big, above
// that VGA), and the same for a height (up to 144, up to 288, above).
constexpr SizeClass ClassHoldingWidth(int width) {
  for (SizeClass sizeClass : kSizeClasses)
    if (width <= DisplaySizeOf(sizeClass).width) return sizeClass;
  return SizeClass::Vga;
}

constexpr SizeClass ClassHoldingHeight(int height) {
  for (SizeClass sizeClass : kSizeClasses)
    if (height <= DisplaySizeOf(sizeClass).height) return sizeClass;
  return SizeClass::Vga;
}

}  // namespace platform
