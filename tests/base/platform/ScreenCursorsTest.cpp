// The process's cursor table: stored cursors by index, widgets bound to an index following a
// replacement, rebinding, unbinding and destroyed widgets. Each test uses indices of its own,
// since the table lives as long as the test program.
#include "platform/ScreenCursors.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace platform {
namespace {

QCursor bitmapCursor(QColor colour, int hotX, int hotY) {
  QImage picture(16, 16, QImage::Format_ARGB32);
  picture.fill(colour);
  return QCursor(QPixmap::fromImage(picture), hotX, hotY);
}

// Same shape, and for a picture cursor the same pixels and hot spot.
bool sameCursor(const QCursor& a, const QCursor& b) {
  if (a.shape() != b.shape()) return false;
  if (a.shape() != Qt::BitmapCursor) return true;
  return a.hotSpot() == b.hotSpot() && a.pixmap().toImage() == b.pixmap().toImage();
}

TEST(ScreenCursorsTest, UnsetIndexIsTheArrowAndSetIsKept) {
  ScreenCursors& table = ScreenCursors::instance();
  EXPECT_EQ(&table, &ScreenCursors::instance());
  EXPECT_EQ(table.at(101).shape(), Qt::ArrowCursor);
  table.set(101, QCursor(Qt::WaitCursor));
  table.set(102, bitmapCursor(Qt::red, 3, 4));
  EXPECT_EQ(table.at(101).shape(), Qt::WaitCursor);
  EXPECT_TRUE(sameCursor(table.at(102), bitmapCursor(Qt::red, 3, 4)));
  EXPECT_FALSE(sameCursor(table.at(102), bitmapCursor(Qt::blue, 3, 4)));
  EXPECT_EQ(table.at(103).shape(), Qt::ArrowCursor);
  EXPECT_EQ(kCursorHand, 1);
  EXPECT_EQ(kCursorDrag, 2);
}

TEST(ScreenCursorsTest, BoundWidgetsFollowAReplacement) {
  ScreenCursors& table = ScreenCursors::instance();
  table.set(111, QCursor(Qt::PointingHandCursor));
  table.set(112, QCursor(Qt::ClosedHandCursor));
  QWidget form;
  auto* picture = new QWidget(&form);
  auto* setupPicture = new QWidget(&form);
  auto* slider = new QWidget(&form);
  auto* plain = new QWidget(&form);
  plain->setCursor(Qt::IBeamCursor);
  table.bind(picture, 111);
  table.bind(setupPicture, 111);
  table.bind(slider, 112);
  EXPECT_EQ(picture->cursor().shape(), Qt::PointingHandCursor);  // at once, before any set()
  EXPECT_EQ(slider->cursor().shape(), Qt::ClosedHandCursor);

  // Replacing index 111 reaches both pictures and nothing else.
  const QCursor hand = bitmapCursor(Qt::green, 2, 1);
  table.set(111, hand);
  struct Case {
    QWidget* widget;
    QCursor expected;
  };
  const Case afterHand[] = {{picture, hand},
                            {setupPicture, hand},
                            {slider, QCursor(Qt::ClosedHandCursor)},
                            {plain, QCursor(Qt::IBeamCursor)}};
  for (const Case& c : afterHand)
    EXPECT_TRUE(sameCursor(c.widget->cursor(), c.expected)) << c.widget;

  // Binding again moves the widget: the old index no longer reaches it.
  table.bind(setupPicture, 112);
  EXPECT_EQ(table.boundIndex(setupPicture), 112);
  EXPECT_EQ(setupPicture->cursor().shape(), Qt::ClosedHandCursor);
  table.set(111, QCursor(Qt::CrossCursor));
  table.set(112, QCursor(Qt::SizeAllCursor));
  const Case afterMove[] = {{picture, QCursor(Qt::CrossCursor)},
                            {setupPicture, QCursor(Qt::SizeAllCursor)},
                            {slider, QCursor(Qt::SizeAllCursor)},
                            {plain, QCursor(Qt::IBeamCursor)}};
  for (const Case& c : afterMove)
    EXPECT_TRUE(sameCursor(c.widget->cursor(), c.expected)) << c.widget;

  // An unbound widget keeps what it shows (a busy cursor, say) through a replacement.
  table.unbind(picture);
  EXPECT_EQ(table.boundIndex(picture), -1);
  picture->setCursor(Qt::WaitCursor);
  table.set(111, QCursor(Qt::PointingHandCursor));
  EXPECT_EQ(picture->cursor().shape(), Qt::WaitCursor);
  table.unbind(setupPicture);
  table.unbind(slider);
}

TEST(ScreenCursorsTest, DestroyedWidgetsAreDropped) {
  ScreenCursors& table = ScreenCursors::instance();
  const int before = table.bindingCount();
  auto survivor = std::make_unique<QWidget>();
  {
    auto gone = std::make_unique<QWidget>();
    table.bind(gone.get(), 121);
    table.bind(survivor.get(), 121);
    EXPECT_EQ(table.bindingCount(), before + 2);
  }
  EXPECT_EQ(table.bindingCount(), before + 1);
  table.set(121, QCursor(Qt::ForbiddenCursor));  // must not reach the destroyed widget
  EXPECT_EQ(survivor->cursor().shape(), Qt::ForbiddenCursor);
  table.bind(nullptr, 121);
  EXPECT_EQ(table.bindingCount(), before + 1);
  survivor.reset();
  EXPECT_EQ(table.bindingCount(), before);
}

}  // namespace
}  // namespace platform
