// Loading the panel's cursor pictures: the picture with its hot spot, any letter case on disk,
// and Qt's own hands when the picture is missing or broken.
#include "platform/CursorResource.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace platform {
namespace {

// Draws a 32x32 fully transparent picture with a black diagonal from (0, 0) to (31, 31), and adds
// each hot-spot text entry only when its argument is non-null, so a null leaves the entry out of
// the saved PNG altogether.
QImage drawnCursor(const char* hotX, const char* hotY) {
  QImage picture(32, 32, QImage::Format_ARGB32);
  picture.fill(Qt::transparent);
  for (int i = 0; i < 32; ++i) picture.setPixelColor(i, i, Qt::black);
  if (hotX) picture.setText(QStringLiteral("HotSpotX"), QString::fromLatin1(hotX));
  if (hotY) picture.setText(QStringLiteral("HotSpotY"), QString::fromLatin1(hotY));
  return picture;
}

TEST(CursorResourceTest, PictureWithItsHotSpot) {
  struct Case {
    const char* fileName;  // as stored below Cursors/
    const char* asked;
    const char* hotX;
    const char* hotY;
    QPoint expectedHotSpot;
  };
  // Both MYDRAG rows expect (16, 16), half of the 32-pixel width and height: once with no entries
  // at all, once with entries that cannot be used.
  const Case cases[] = {
      {"MYHAND.png", "MYHAND", "9", "2", {9, 2}},
      {"myhand.PNG", "MYHAND", "0", "0", {0, 0}},
      {"MYDRAG.png", "MYDRAG", nullptr, nullptr, {16, 16}},
      {"MYDRAG.png", "MYDRAG", "x", "40", {16, 16}},  // unreadable and outside: the centre
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileName);
    // A new temporary folder for each case keeps a file written by one case from being found by
    // the next, such as the two MYDRAG.png files.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("Cursors")));
    const QImage picture = drawnCursor(c.hotX, c.hotY);
    ASSERT_TRUE(picture.save(
        folder.filePath(QStringLiteral("Cursors/") + QString::fromLatin1(c.fileName)), "PNG"));
    const QCursor cursor = LoadCursorResource(folder.path(), QString::fromLatin1(c.asked));
    // ASSERT stops the case here, because only a bitmap cursor has a hot spot and picture worth
    // comparing.
    ASSERT_EQ(cursor.shape(), Qt::BitmapCursor);
    EXPECT_EQ(cursor.hotSpot(), c.expectedHotSpot);
    // Both sides are converted to ARGB32 so that only the pixels are compared, not the format the
    // loaded pixmap happens to use.
    EXPECT_EQ(cursor.pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
              picture.convertToFormat(QImage::Format_ARGB32));
  }
}

TEST(CursorResourceTest, FallsBackToQtHandsWhenThePictureIsMissingOrBroken) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("Cursors")));
  // The file is text rather than PNG data, so MYDRAG exists under Cursors but cannot be decoded.
  QFile broken(folder.filePath(QStringLiteral("Cursors/MYDRAG.png")));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("not a picture");
  broken.close();
  // A picture of another name beside the program folder's Cursors is not taken.
  ASSERT_TRUE(drawnCursor("1", "1").save(folder.filePath(QStringLiteral("MYHAND.png")), "PNG"));
  struct Case {
    const char* asked;
    Qt::CursorShape expected;
  };
  // MYHAND has a picture only beside Cursors, MYDRAG a broken one, OTHER none at all, and
  // "../MYHAND" would reach the picture in the folder itself if the asked name could climb out of
  // Cursors.
  const Case cases[] = {
      {"MYHAND", Qt::PointingHandCursor},
      {"MYDRAG", Qt::ClosedHandCursor},
      {"OTHER", Qt::ArrowCursor},
      {"../MYHAND", Qt::ArrowCursor},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    EXPECT_EQ(LoadCursorResource(folder.path(), QString::fromLatin1(c.asked)).shape(), c.expected);
  }
}

// Checks the pictures under CORVANA_PANEL_DIR, a path fixed when the tests are built, rather than
// pictures this test writes.
TEST(CursorResourceTest, TheBuildDrawsBothCursors) {
  for (const char* name : {"MYHAND", "MYDRAG"}) {
    SCOPED_TRACE(name);
    const QString path =
        CursorResourcePath(QStringLiteral(CORVANA_PANEL_DIR), QString::fromLatin1(name));
    QImage picture;
    ASSERT_TRUE(picture.load(path, "PNG")) << path.toStdString();
    // The shipped pictures must be 16 to 64 pixels wide and carry an alpha channel.
    EXPECT_GE(picture.width(), 16);
    EXPECT_LE(picture.width(), 64);
    EXPECT_TRUE(picture.hasAlphaChannel());
    const QCursor cursor =
        LoadCursorResource(QStringLiteral(CORVANA_PANEL_DIR), QString::fromLatin1(name));
    EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
    // Only the HotSpotX entry is checked for presence; the loaded cursor must be a bitmap cursor,
    // not one of Qt's fallback hands.
    EXPECT_FALSE(picture.text(QStringLiteral("HotSpotX")).isEmpty());
  }
}

}  // namespace
}  // namespace platform
