// The size classes at their boundaries: one side a pixel inside or outside a class's display
// size, the inset sizes, and sizes that belong to no class.
#include <gtest/gtest.h>

#include <optional>

#include "platform/SizeClass.h"

namespace {

using platform::SizeClass;

// Vga has a display size but no inset size.
TEST(SizeClass, DisplayAndInsetSizesAreTheClassesOwn) {
  struct Row {
    SizeClass sizeClass;
    platform::PictureSize display;
    std::optional<platform::PictureSize> inset;
  };
  const Row rows[] = {
      {SizeClass::Small, {176, 144}, platform::PictureSize{160, 120}},
      {SizeClass::Big, {352, 288}, platform::PictureSize{320, 240}},
      {SizeClass::Vga, {640, 480}, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.sizeClass));
    EXPECT_EQ(platform::DisplaySizeOf(row.sizeClass), row.display);
    EXPECT_EQ(platform::InsetSizeOf(row.sizeClass), row.inset);
  }
}

TEST(SizeClass, PicturesOfExactSizesOnly) {
  struct Row {
    int width, height;
    std::optional<SizeClass> picture;  // ClassOfPicture
    std::optional<SizeClass> display;  // ClassOfDisplaySize
    bool inset;
  };
  // ClassOfPicture accepts a class's display or inset size exactly; ClassOfDisplaySize accepts
  // only display sizes; IsInsetSize accepts only the two inset sizes. So 160x120 is a Small
  // picture, is not a display size, and is an inset.
  const Row rows[] = {
      {176, 144, SizeClass::Small, SizeClass::Small, false},
      {160, 120, SizeClass::Small, std::nullopt, true},
      {352, 288, SizeClass::Big, SizeClass::Big, false},
      {320, 240, SizeClass::Big, std::nullopt, true},
      {640, 480, SizeClass::Vga, SizeClass::Vga, false},
      {177, 144, std::nullopt, std::nullopt, false},
      {176, 143, std::nullopt, std::nullopt, false},
      {161, 120, std::nullopt, std::nullopt, false},
      {351, 288, std::nullopt, std::nullopt, false},
      {320, 239, std::nullopt, std::nullopt, false},
      {640, 481, std::nullopt, std::nullopt, false},
      {144, 176, std::nullopt, std::nullopt, false},  // sides swapped
      {480, 640, std::nullopt, std::nullopt, false},
      {360, 240, std::nullopt, std::nullopt, false},
      {0, 0, std::nullopt, std::nullopt, false},
      {-176, -144, std::nullopt, std::nullopt, false},
  };
  // Rows one pixel off on a single side, sides swapped (144x176), mixed sizes (360x240), zero and
  // negative all belong to no class, so matching has no tolerance and orientation counts.
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.width << "x" << row.height);
    EXPECT_EQ(platform::ClassOfPicture(row.width, row.height), row.picture);
    EXPECT_EQ(platform::ClassOfDisplaySize(row.width, row.height), row.display);
    EXPECT_EQ(platform::IsInsetSize(row.width, row.height), row.inset);
  }
}

// Widths fit Small up to 176 and Big up to 352; heights fit Small up to 144 and Big up to 288.
// Anything larger, even past 640, is Vga. For example 145 is a Small width but a Big height, and 0
// is Small.
TEST(SizeClass, EachSideGoesToTheSmallestClassThatHoldsIt) {
  struct Row {
    int side;
    SizeClass forWidth, forHeight;
  };
  const Row rows[] = {
      {0, SizeClass::Small, SizeClass::Small},   {1, SizeClass::Small, SizeClass::Small},
      {144, SizeClass::Small, SizeClass::Small}, {145, SizeClass::Small, SizeClass::Big},
      {176, SizeClass::Small, SizeClass::Big},   {177, SizeClass::Big, SizeClass::Big},
      {288, SizeClass::Big, SizeClass::Big},     {289, SizeClass::Big, SizeClass::Vga},
      {352, SizeClass::Big, SizeClass::Vga},     {353, SizeClass::Vga, SizeClass::Vga},
      {480, SizeClass::Vga, SizeClass::Vga},     {640, SizeClass::Vga, SizeClass::Vga},
      {641, SizeClass::Vga, SizeClass::Vga},     {100000, SizeClass::Vga, SizeClass::Vga},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.side);
    EXPECT_EQ(platform::ClassHoldingWidth(row.side), row.forWidth);
    EXPECT_EQ(platform::ClassHoldingHeight(row.side), row.forHeight);
  }
}

}  // namespace
