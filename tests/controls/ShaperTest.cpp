// The window shaper: the region built from a mask (outside = the top-left pixel's colour), its
// bands, the mask's size from a bitmap file, and putting the shape on and off a window.
#include <QBitmap>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "RenderHelpers.h"
#include "controls/TControlShaper.h"

namespace controls::test {
namespace {

// '.' outside (the top-left colour), '#' and 'o' inside (two colours, both count as inside).
QImage maskFromArt(const std::vector<std::string>& rows) {
  QImage image(int(rows[0].size()), int(rows.size()), QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const char c = rows[size_t(y)][size_t(x)];
      image.setPixel(x, y,
                     c == '.'   ? qRgb(255, 0, 255)
                     : c == '#' ? qRgb(0, 0, 0)
                                : qRgb(200, 10, 10));
    }
  return image;
}

const std::vector<std::string> kHoleMask = {
    "..........", ".########.", ".########.", ".###..###.",
    ".###..###.", ".##oo####.", ".########.", "..........",
};

TEST(ControlShaper, RegionFollowsTheMaskPixelByPixel) {
  const std::vector<std::vector<std::string>> masks = {
      kHoleMask,
      {"....", "....", "...."},  // all outside
      {"##..", "#...", "...."},  // '#' touches the corner: it is the outside
      {"..##..", ".####.", "######", ".####.", "..##.."},  // a diamond
      {".#.#.#", "#.#.#.", ".#.#.#"},                      // a checkerboard
  };
  for (const auto& art : masks) {
    const QImage mask = maskFromArt(art);
    const QRegion region = TControlShaper::RegionFromMask(mask);
    const QRgb outside = mask.pixel(0, 0);
    for (int y = -1; y <= mask.height(); ++y)
      for (int x = -1; x <= mask.width(); ++x) {
        const bool inMask = mask.valid(x, y) && mask.pixel(x, y) != outside;
        EXPECT_EQ(region.contains(QPoint(x, y)), inMask) << art[0] << " at " << x << "," << y;
      }
  }
}

TEST(ControlShaper, HoleIsLeftOutAndRowsWithTheSameRunsShareABand) {
  const QRegion region = TControlShaper::RegionFromMask(maskFromArt(kHoleMask));
  EXPECT_FALSE(region.contains(QPoint(4, 3)));
  EXPECT_FALSE(region.contains(QPoint(5, 4)));
  EXPECT_TRUE(region.contains(QPoint(3, 3)));
  EXPECT_TRUE(region.contains(QPoint(4, 5)));
  EXPECT_EQ(region.boundingRect(), QRect(1, 1, 8, 6));
  // rows 1-2 one rectangle, rows 3-4 two beside the hole, rows 5-6 one: 4 rectangles
  EXPECT_EQ(region.rectCount(), 4);

  QImage solid(300, 200, QImage::Format_RGB32);
  solid.fill(Qt::black);
  QPainter(&solid).fillRect(10, 10, 280, 180, Qt::white);
  EXPECT_EQ(TControlShaper::RegionFromMask(solid).rectCount(), 1);
}

// Qt's own conversion of a one-bit mask into a region is the reference: both must cover the same
// pixels for masks of every kind (an ellipse with a hole, noise, stripes, the empty mask).
TEST(ControlShaper, RegionAgreesWithQtsBitmapRegion) {
  std::vector<QImage> masks;
  QImage ellipse(160, 120, QImage::Format_RGB32);
  ellipse.fill(Qt::black);
  {
    QPainter p(&ellipse);
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawEllipse(5, 5, 150, 110);
    p.setBrush(Qt::black);
    p.drawRect(60, 40, 30, 25);
  }
  masks.push_back(ellipse);
  QImage noise(97, 61, QImage::Format_RGB32);
  uint32_t seed = 12345;
  for (int y = 0; y < noise.height(); ++y)
    for (int x = 0; x < noise.width(); ++x) {
      seed = seed * 1103515245u + 12345u;
      noise.setPixel(x, y, (seed >> 16) % 3 == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    }
  noise.setPixel(0, 0, qRgb(0, 0, 0));
  masks.push_back(noise);
  QImage stripes(64, 64, QImage::Format_RGB32);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      stripes.setPixel(x, y, (x / 3 + y / 5) % 2 ? qRgb(9, 9, 9) : qRgb(200, 0, 0));
  masks.push_back(stripes);
  QImage empty(20, 10, QImage::Format_RGB32);
  empty.fill(Qt::blue);
  masks.push_back(empty);

  for (const QImage& mask : masks) {
    const QRgb outside = mask.pixel(0, 0);
    const QRegion reference(QBitmap::fromImage(mask.createMaskFromColor(outside, Qt::MaskInColor)));
    const QRegion ours = TControlShaper::RegionFromMask(mask);
    EXPECT_TRUE(ours.xored(reference).isEmpty()) << mask.width() << "x" << mask.height();
    EXPECT_LE(ours.rectCount(), reference.rectCount() + 1) << "no more rectangles than row runs";
  }
}

TEST(ControlShaper, MaskFileGivesTheSizeAndABadFileFails) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("SmallMask.bmp");
  QImage big(123, 45, QImage::Format_RGB32);
  big.fill(Qt::black);
  QPainter(&big).fillRect(5, 5, 100, 30, Qt::white);
  ASSERT_TRUE(big.save(path, "BMP"));

  TControlShaper shaper;
  EXPECT_EQ(shaper.MaskWidth(), 0);
  shaper.Mask().setResType("BMP");
  EXPECT_TRUE(shaper.Mask().setPicFile(path).ok());
  EXPECT_EQ(shaper.Mask().PicFile(), path);
  EXPECT_EQ(shaper.MaskWidth(), 123);
  EXPECT_EQ(shaper.MaskHeight(), 45);
  EXPECT_EQ(shaper.Region().boundingRect(), QRect(5, 5, 100, 30));

  const platform::Status missing = shaper.Mask().setPicFile(dir.filePath("none.bmp"));
  EXPECT_FALSE(missing.ok());
  EXPECT_FALSE(missing.error().isEmpty());
  EXPECT_EQ(shaper.MaskWidth(), 0);
  EXPECT_TRUE(shaper.Region().isEmpty());
}

TEST(ControlShaper, ShapeGoesOnAndOffTheWindow) {
  QWidget first;
  QWidget second;
  TControlShaper small;
  TControlShaper big;
  small.Mask().setImage(maskFromArt(kHoleMask));
  big.Mask().setImage(maskFromArt({"....", ".##.", "...."}));

  // As the panel does at creation: the small shaper shapes the first window.
  small.setControlHandle(&first);
  EXPECT_TRUE(first.mask().isEmpty()) << "not active yet";
  small.setShapeActive(true);
  EXPECT_EQ(first.mask(), small.Region());

  // Switching shapers: the old one lets go, the new one takes the window.
  small.setShapeActive(false);
  small.setControlHandle(nullptr);
  EXPECT_TRUE(first.mask().isEmpty());
  big.setControlHandle(&first);
  big.setShapeActive(true);
  EXPECT_EQ(first.mask(), QRegion(1, 1, 2, 1));

  // A new mask while active reshapes; another window takes the shape along.
  big.Mask().setImage(maskFromArt(kHoleMask));
  EXPECT_EQ(first.mask(), big.Region());
  big.setControlHandle(&second);
  EXPECT_TRUE(first.mask().isEmpty());
  EXPECT_EQ(second.mask(), big.Region());

  // An empty mask leaves the window whole instead of making it vanish.
  big.Mask().setImage(QImage());
  EXPECT_TRUE(second.mask().isEmpty());
}

TEST(ControlShaper, SavePictureOfAShape) {
  const QImage mask = maskFromArt(kHoleMask);
  const QRegion region = TControlShaper::RegionFromMask(mask);
  QImage picture(mask.size(), QImage::Format_RGB32);
  picture.fill(Qt::darkGray);
  QPainter p(&picture);
  p.setClipRegion(region);
  p.fillRect(picture.rect(), QColor(30, 120, 220));
  p.end();
  EXPECT_EQ(countOf(picture, qRgb(30, 120, 220)), 8 * 6 - 4);
  savePicture(mask, "shaper-mask", 12);
  savePicture(picture, "shaper-region", 12);
}

}  // namespace
}  // namespace controls::test
