// Drawing 24-bit pictures onto a widget, rendered offscreen and compared pixel by pixel:
// bottom-up and top-down rows, row padding, placement, stretching, drawing from a worker
// thread, drawing during the widget's own painting, and repainting the last picture.
#include "platform/DrawDib.h"
#include "platform/DrawDibCanvas.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace platform {
namespace {

// A picture whose pixel (x, y) counted from the top has a colour derived from x and y, stored
// in the given row order with the padding bytes set to a loud value.
struct TestPicture {
  BitmapInfoHeader header;
  std::vector<uint8_t> bits;

  // Colour of pixel (x, y) counted from the top; for x and y from 0 to 3 every channel stays in
  // 0..255, and for example (1, 1) gives red 50, green 80 and blue 170.
  static QRgb colour(int x, int y) { return qRgb(40 * x + 10, 60 * y + 20, 200 - 30 * x); }

  TestPicture(int width, int height, bool bottomUp) {
    // A negative height asks for top-down row order, as rgb24(5, -4) in HeaderRules also uses.
    header = BitmapInfoHeader::rgb24(width, bottomUp ? height : -height);
    // Filling with 0xEE first leaves that value in every row's padding bytes, so a drawer that
    // showed padding would paint visible pixels beside the picture.
    bits.assign(header.imageSize(), 0xEE);
    for (int y = 0; y < height; ++y) {
      // Bottom-up storage puts the top row last: with height 2, y = 0 is stored in row 1.
      const int storedRow = bottomUp ? height - 1 - y : y;
      // Rows begin stride() bytes apart rather than 3 * width; for width 3 that is 12 bytes, not
      // 9.
      uint8_t* row = bits.data() + static_cast<size_t>(storedRow) * header.stride();
      for (int x = 0; x < width; ++x) {
        // Each pixel is stored blue, green, red, the reverse of qRgb's argument order.
        row[3 * x + 0] = static_cast<uint8_t>(qBlue(colour(x, y)));
        row[3 * x + 1] = static_cast<uint8_t>(qGreen(colour(x, y)));
        row[3 * x + 2] = static_cast<uint8_t>(qRed(colour(x, y)));
      }
    }
  }
};

class DrawDibTest : public testing::Test {
 protected:
  // A 120x90 widget with a black window background, so any pixel the picture does not cover reads
  // as black in shown().
  void SetUp() override {
    target_.resize(120, 90);
    target_.setAutoFillBackground(true);
    QPalette palette = target_.palette();
    palette.setColor(QPalette::Window, Qt::black);
    target_.setPalette(palette);
    target_.show();
    // Every test starts from an opened DrawDib; RefusesWhatItCannotDraw closes it to see later
    // calls refused.
    ASSERT_TRUE(dib_.open());
  }

  // Converting to RGB32 gives pixels of the form 0xFFrrggbb, which is why expected colours are
  // ORed with 0xFF000000.
  QImage shown() { return target_.grab().toImage().convertToFormat(QImage::Format_RGB32); }

  QWidget target_;
  DrawDib dib_;
};

TEST_F(DrawDibTest, HeaderRules) {
  const BitmapInfoHeader h = BitmapInfoHeader::rgb24(3, 2);
  EXPECT_EQ(h.biSize, 40u);
  EXPECT_EQ(h.stride(), 12u);  // 9 bytes padded to 12
  EXPECT_EQ(h.imageSize(), 24u);
  EXPECT_EQ(h.biSizeImage, 24u);
  // 176 * 3 = 528 is already a multiple of 4, so these rows get no padding.
  EXPECT_EQ(BitmapInfoHeader::rgb24(176, 144).stride(), 528u);
  // 5 * 3 = 15 bytes pad to 16, and 4 rows give 64; the negative height counts by its size.
  EXPECT_EQ(BitmapInfoHeader::rgb24(5, -4).imageSize(), 64u);
  struct Case {
    BitmapInfoHeader header;
    bool valid;
  };
  BitmapInfoHeader eightBit = h;
  eightBit.biBitCount = 8;
  BitmapInfoHeader compressed = h;
  compressed.biCompression = 1;
  // Refused headers: zero width, zero height, a width of 9000, 8 bits per pixel and a compression
  // value other than 0.
  const Case cases[] = {{h, true},
                        {BitmapInfoHeader::rgb24(0, 2), false},
                        {BitmapInfoHeader::rgb24(2, 0), false},
                        {BitmapInfoHeader::rgb24(9000, 2), false},
                        {eightBit, false},
                        {compressed, false}};
  for (const Case& c : cases) EXPECT_EQ(c.header.valid(), c.valid);
}

TEST_F(DrawDibTest, PictureAppearsAtItsPlaceInBothRowOrders) {
  for (bool bottomUp : {true, false}) {
    TestPicture picture(3, 2, bottomUp);  // width 3: each stored row carries padding
    // Here begin is called with the header and the source and destination sizes before draw; the
    // later tests call draw alone.
    ASSERT_TRUE(dib_.begin(picture.header, 3, 2, 3, 2));
    ASSERT_TRUE(dib_.draw(&target_, 10, 20, 3, 2, picture.header, picture.bits.data(),
                          picture.bits.size(), 0, 0, 3, 2));
    const QImage image = shown();
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(image.pixel(10 + x, 20 + y), TestPicture::colour(x, y) | 0xFF000000u)
            << (bottomUp ? "bottom-up" : "top-down") << " at " << x << "," << y;
      }
    }
    EXPECT_EQ(image.pixel(9, 20), qRgb(0, 0, 0)) << "left of the picture";
    // Column 13 is the first one past the 3-pixel picture placed at x = 10.
    EXPECT_EQ(image.pixel(13, 21), qRgb(0, 0, 0)) << "right of the picture: no padding bytes shown";
    EXPECT_EQ(image.pixel(10, 22), qRgb(0, 0, 0)) << "below the picture";
  }
}

TEST_F(DrawDibTest, PictureIsStretchedToTheDestinationAndCutToTheSource) {
  TestPicture picture(2, 2, true);
  // A 2x2 source shown 4x4, so each source pixel covers a 2x2 block and destination pixel (x, y)
  // shows colour(x / 2, y / 2).
  ASSERT_TRUE(dib_.draw(&target_, 0, 0, 4, 4, picture.header, picture.bits.data(),
                        picture.bits.size(), 0, 0, 2, 2));
  // One source pixel (the bottom-right) shown 3x3 somewhere else.
  ASSERT_TRUE(dib_.draw(&target_, 50, 50, 3, 3, picture.header, picture.bits.data(),
                        picture.bits.size(), 1, 1, 1, 1));
  const QImage image = shown();
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(image.pixel(x, y), TestPicture::colour(x / 2, y / 2) | 0xFF000000u)
          << x << "," << y;
  }
  // The expected colour(1, 1) shows that the source rectangle is counted from the top of the
  // picture, although it is stored bottom-up.
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(image.pixel(50 + x, 50 + y), TestPicture::colour(1, 1) | 0xFF000000u);
  }
}

TEST_F(DrawDibTest, DrawFromAWorkerAppearsWhenTheUiThreadRuns) {
  TestPicture picture(4, 3, true);
  bool drawn = false;
  // draw runs on another thread and must return true without waiting for the UI thread.
  std::thread worker([&] {
    drawn = dib_.draw(&target_, 30, 40, 4, 3, picture.header, picture.bits.data(),
                      picture.bits.size(), 0, 0, 4, 3);
    picture.bits.assign(picture.bits.size(), 0);  // the caller's buffer is reused at once
  });
  worker.join();
  ASSERT_TRUE(drawn);
  EXPECT_EQ(DrawDibCanvas::of(&target_), nullptr) << "nothing touched the widget from the worker";
  // Posted events run the queued drawing on this thread; the pixels still matching colour() after
  // the worker zeroed its buffer shows that draw kept its own copy of the bytes.
  QCoreApplication::sendPostedEvents();
  const QImage image = shown();
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(image.pixel(30 + x, 40 + y), TestPicture::colour(x, y) | 0xFF000000u);
  }
}

TEST_F(DrawDibTest, LastPictureIsRepaintedOnDemandAndLaterPicturesReplaceIt) {
  TestPicture first(2, 2, true);
  ASSERT_TRUE(dib_.draw(&target_, 5, 5, 2, 2, first.header, first.bits.data(), first.bits.size(), 0,
                        0, 2, 2));
  // Hiding, growing to 200x150, showing and repainting with no new draw call checks that the last
  // picture comes back from what the canvas keeps.
  target_.hide();
  target_.resize(200, 150);
  target_.show();
  target_.repaint();
  EXPECT_EQ(shown().pixel(6, 6), TestPicture::colour(1, 1) | 0xFF000000u);

  TestPicture second(2, 2, false);
  // The same 16 bytes as second's bits (two 6-byte rows padded to 8), all 0xFF, which reads as
  // white.
  std::vector<uint8_t> white(second.bits.size(), 0xFF);
  ASSERT_TRUE(
      dib_.draw(&target_, 5, 5, 2, 2, second.header, white.data(), white.size(), 0, 0, 2, 2));
  EXPECT_EQ(shown().pixel(6, 6), qRgb(255, 255, 255));
  // (150, 100) lies outside the first 120x90 area, so the canvas must have grown with the widget.
  ASSERT_TRUE(dib_.draw(&target_, 150, 100, 2, 2, first.header, first.bits.data(),
                        first.bits.size(), 0, 0, 2, 2));
  EXPECT_EQ(shown().pixel(150, 100), TestPicture::colour(0, 0) | 0xFF000000u)
      << "in the grown part";

  // After clear() the area shows the widget's black background again.
  DrawDibCanvas::of(&target_)->clear();
  EXPECT_EQ(shown().pixel(6, 6), qRgb(0, 0, 0));
}

// A widget that draws its picture in its own painting, as a player's paint handler does.
class PaintingPlayer : public QWidget {
 public:
  // Set by the test before show; paintEvent dereferences both.
  DrawDib* dib = nullptr;
  TestPicture* picture = nullptr;
  // Counts paintEvent calls, so the test can see whether painting keeps scheduling itself.
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent*) override {
    ++paints;
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    // The picture is drawn after the black fill of the same paint; the return value is not
    // checked.
    dib->draw(this, 1, 1, 2, 2, picture->header, picture->bits.data(), picture->bits.size(), 0, 0,
              2, 2);
  }
};

TEST_F(DrawDibTest, DrawingDuringTheWidgetsOwnPaintingShowsAndDoesNotRepaintForever) {
  TestPicture picture(2, 2, true);
  PaintingPlayer player;
  player.dib = &dib_;
  player.picture = &picture;
  player.resize(20, 20);
  player.show();
  // grab() paints the widget, so the picture must already show from this first paint.
  const QImage image = player.grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(image.pixel(2, 2), TestPicture::colour(1, 1) | 0xFF000000u);
  // Five rounds let any repaint started by drawing during painting run; the next five rounds must
  // then add no paint at all.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  const int settled = player.paints;
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(player.paints, settled);
}

// Each refused call returns false, and the last check shows that none of them made a canvas on the
// target.
TEST_F(DrawDibTest, RefusesWhatItCannotDraw) {
  TestPicture picture(4, 4, true);
  const auto* bits = picture.bits.data();
  const size_t size = picture.bits.size();
  EXPECT_FALSE(dib_.draw(nullptr, 0, 0, 4, 4, picture.header, bits, size, 0, 0, 4, 4));
  // One byte short of the 48 a 4x4 picture needs: 12-byte rows, four of them.
  EXPECT_FALSE(dib_.draw(&target_, 0, 0, 4, 4, picture.header, bits, size - 1, 0, 0, 4, 4))
      << "too few bytes";
  EXPECT_FALSE(dib_.draw(&target_, 0, 0, 4, 4, picture.header, nullptr, size, 0, 0, 4, 4));
  EXPECT_FALSE(dib_.draw(&target_, 0, 0, 0, 4, picture.header, bits, size, 0, 0, 4, 4));
  BitmapInfoHeader eightBit = picture.header;
  eightBit.biBitCount = 8;
  EXPECT_FALSE(dib_.draw(&target_, 0, 0, 4, 4, eightBit, bits, size, 0, 0, 4, 4));
  EXPECT_FALSE(dib_.begin(eightBit, 4, 4, 4, 4));
  // Once closed, draw and begin refuse even a valid header.
  dib_.close();
  EXPECT_FALSE(dib_.isOpen());
  EXPECT_FALSE(dib_.draw(&target_, 0, 0, 4, 4, picture.header, bits, size, 0, 0, 4, 4)) << "closed";
  EXPECT_FALSE(dib_.begin(picture.header, 4, 4, 4, 4));
  EXPECT_EQ(DrawDibCanvas::of(&target_), nullptr);
}

TEST_F(DrawDibTest, OtherChildrenOfTheWidgetAreNeverTakenForItsCanvas) {
  // A message box owned by the widget, and a plain child: neither is where pictures go.
  QMessageBox box(&target_);
  QWidget child(&target_);
  child.resize(10, 10);
  // The widget already has two children, but neither counts as a canvas before anything is drawn.
  EXPECT_EQ(DrawDibCanvas::of(&target_), nullptr);
  TestPicture picture(2, 2, true);
  ASSERT_TRUE(dib_.draw(&target_, 3, 4, 2, 2, picture.header, picture.bits.data(),
                        picture.bits.size(), 0, 0, 2, 2));
  DrawDibCanvas* canvas = DrawDibCanvas::of(&target_);
  ASSERT_NE(canvas, nullptr);
  EXPECT_NE(static_cast<QWidget*>(canvas), static_cast<QWidget*>(&box));
  EXPECT_NE(static_cast<QWidget*>(canvas), &child);
  // The canvas is told apart from other children by its object name.
  EXPECT_EQ(canvas->objectName(), "DrawDibCanvas");
  // contents() uses the widget's coordinates: the picture placed at (3, 4) has its pixel (1, 1) at
  // (4, 5) there, while the grabbed widget shows pixel (0, 0) at (3, 4).
  EXPECT_EQ(canvas->contents().pixel(4, 5), TestPicture::colour(1, 1) | 0xFF000000u);
  EXPECT_EQ(shown().pixel(3, 4), TestPicture::colour(0, 0) | 0xFF000000u);
}

// Pictures queued from a worker thread arrive in order when the UI thread handles its events;
// one queued for a widget destroyed meanwhile is dropped and nothing is drawn for it.
TEST_F(DrawDibTest, WidgetDestroyedBeforeAQueuedPictureArrives) {
  // Counts DrawDibCanvas widgets across the whole application, so a canvas made anywhere for the
  // destroyed widget would be seen.
  const auto CanvasCount = [] {
    int count = 0;
    for (QWidget* widget : QApplication::allWidgets())
      count += qobject_cast<DrawDibCanvas*>(widget) ? 1 : 0;
    return count;
  };
  const int canvasesBefore = CanvasCount();
  QWidget parent;
  parent.resize(40, 40);
  // Created with new, as a child of parent, so it can be deleted while a picture for it is still
  // queued.
  auto* doomed = new QWidget(&parent);
  doomed->resize(10, 10);
  TestPicture picture(2, 2, true);
  // Both pictures are queued from the worker, first the one for doomed and then the one for
  // target_.
  std::thread worker([&] {
    EXPECT_TRUE(dib_.draw(doomed, 0, 0, 2, 2, picture.header, picture.bits.data(),
                          picture.bits.size(), 0, 0, 2, 2));
    EXPECT_TRUE(dib_.draw(&target_, 5, 6, 2, 2, picture.header, picture.bits.data(),
                          picture.bits.size(), 0, 0, 2, 2));
  });
  worker.join();
  EXPECT_EQ(DrawDibCanvas::of(&target_), nullptr) << "nothing arrives before the events run";
  // Deleted after its picture was queued and before the UI thread handles that picture.
  delete doomed;
  QCoreApplication::sendPostedEvents();  // must not touch the destroyed widget

  // The picture queued after it arrived, so the queue was handled ...
  DrawDibCanvas* canvas = DrawDibCanvas::of(&target_);
  ASSERT_NE(canvas, nullptr);
  // Drawn at (5, 6), so picture pixel (1, 1) lands at (6, 7).
  EXPECT_EQ(canvas->contents().pixel(6, 7), TestPicture::colour(1, 1) | 0xFF000000u);
  // ... and the destroyed widget's went nowhere: no canvas was made for it.
  EXPECT_TRUE(parent.findChildren<DrawDibCanvas*>().isEmpty());
  EXPECT_EQ(CanvasCount(), canvasesBefore + 1) << "only the live target's";
}

}  // namespace
}  // namespace platform
