// The gradient progress bar: blocks for a position, gradient colours, incremental drawing while
// rising and the whole repaint when falling, the bar on a shown window (drawn at once, and up to
// date after being hidden), and the range error.
#include <gtest/gtest.h>

#include <QScreen>
#include <QTest>
#include <functional>

#include "RenderHelpers.h"
#include "controls/TGProgress.h"
#include "platform/ScriptedInteraction.h"

namespace controls::test {
namespace {

// The bar sits at the top left of a backdrop 10 px larger each way. image() renders the whole
// backdrop and crops it to the bar, so transparent parts show kBackdrop.
struct Scene {
  Scene(int w, int h) : backdrop(w + 10, h + 10) {
    bar = new TGProgress(&backdrop);
    bar->setGeometry(0, 0, w, h);
    bar->show();
  }
  QImage image() { return render(backdrop).copy(bar->geometry()); }
  Backdrop backdrop;
  TGProgress* bar;
};

TEST(GProgress, Defaults) {
  TGProgress bar;
  EXPECT_EQ(bar.size(), QSize(150, 16));
  EXPECT_FALSE(bar.Transparent());
  EXPECT_FALSE(bar.GradientBar());
  EXPECT_EQ(bar.FrameColor1(), clGrayText);
  EXPECT_EQ(bar.FrameColor2(), clBtnHighlight);
  EXPECT_EQ(bar.BackgroundColor(), clBtnFace);
  EXPECT_EQ(bar.Step(), 10);
  EXPECT_EQ(bar.Min(), 0);
  EXPECT_EQ(bar.Max(), 100);
  EXPECT_EQ(bar.Position(), 0);
  EXPECT_EQ(bar.Color(), clMaroon);
}

// Blocks are 10 px apart, and the last one is ((Position - Min) * width - 4) / (Max - Min) / 10 in
// integer arithmetic. For example, range 20..30 at 25 gives (5 * 150 - 4) / 10 / 10 = 7, and width
// 345 at 100 gives 34499 / 100 / 10 = 34.
TEST(GProgress, BlocksForPosition) {
  struct Case {
    int width, min, max, position, lastBlock;
  } cases[] = {
      {150, 0, 100, 50, 7},  // (50 * 150 - 4) / 100 / 10
      {150, 0, 100, 0, -1},  // nothing while Position equals Min
      {150, 0, 100, 1, 0},   {150, 0, 100, 100, 14}, {345, 0, 100, 100, 34}, {150, 20, 30, 25, 7},
      {150, 20, 30, 20, -1}, {150, 50, 50, 50, -1},  // an empty range shows nothing
  };
  for (const Case& c : cases) {
    TGProgress bar;
    bar.resize(c.width, 16);
    bar.setMax(c.max);
    bar.setMin(c.min);
    bar.setPosition(c.position);
    EXPECT_EQ(bar.LastBlock(), c.lastBlock) << c.width << " " << c.position;
  }
}

// Block i fills x from 10i + 2 to 10i + 9 and y from 2 to 13. The pixel at 10i + 10 and the rows 1
// and 14 keep the background.
TEST(GProgress, DrawsBlocksZeroToSevenAtHalfOfA150PixelBar) {
  Scene scene(150, 16);
  scene.bar->setPosition(50);
  const QImage img = scene.image();
  const QRgb maroon = rgbOf(clMaroon);
  for (int i = 0; i < 15; ++i) {
    const bool shown = i <= 7;
    EXPECT_EQ(pixel(img, 10 * i + 2, 2) == maroon, shown) << "block " << i;
    EXPECT_EQ(pixel(img, 10 * i + 9, 13) == maroon, shown) << "block " << i;
    if (i < 14) {
      EXPECT_EQ(pixel(img, 10 * i + 10, 8), rgbOf(clBtnFace)) << "gap after block " << i;
    }
  }
  EXPECT_EQ(pixel(img, 5, 1), rgbOf(clBtnFace));
  EXPECT_EQ(pixel(img, 5, 14), rgbOf(clBtnFace));
  // frame: gray text colour left and top, highlight right and bottom
  EXPECT_EQ(pixel(img, 0, 0), rgbOf(clGrayText));
  EXPECT_EQ(pixel(img, 0, 15), rgbOf(clGrayText));
  EXPECT_EQ(pixel(img, 149, 0), rgbOf(clGrayText));
  EXPECT_EQ(pixel(img, 149, 1), rgbOf(clBtnHighlight));
  EXPECT_EQ(pixel(img, 1, 15), rgbOf(clBtnHighlight));
  savePicture(img, "progress-50-of-100");
}

// The step depends on the colour and on the width. For clBlue it is 8 up to width 250 and 4 from
// 251, and it can be negative (clRed at 200).
TEST(GProgress, GradientColourOfEachBlock) {
  struct Case {
    TColor color;
    int width;
    int step;
  } cases[] = {
      {clBlue, 345, 4},   {clBlue, 200, 8},   {clBlue, 250, 8},   {clBlue, 251, 4},
      {clMaroon, 200, 4}, {clMaroon, 345, 2}, {clRed, 200, -6},   {clRed, 345, 3},
      {clGreen, 200, 12}, {clTeal, 345, 4},   {0x123456, 200, 6}, {clBtnFace, 345, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TGProgress::GradientStep(c.color, c.width), c.step)
        << std::hex << c.color << std::dec << " " << c.width;
  }
  for (int width : {345, 200}) {
    Scene scene(width, 25);
    TGProgress& bar = *scene.bar;
    bar.setTransparent(true);
    bar.setGradientBar(true);
    bar.setColor(clBlue);
    bar.setFrameColor1(clBlack);
    bar.setFrameColor2(clBlack);
    bar.setPosition(100);
    const QImage img = scene.image();
    // Picks the step from the clBlue rows above, on the same side of 250.
    const int step = width > 250 ? 4 : 8;
    // Stops at the last drawn block, or when the sample point would fall outside a narrower bar.
    for (int i = 0; i <= bar.LastBlock() && 10 * i + 5 < width; ++i) {
      // the red byte rises by the step per block on top of pure blue
      EXPECT_EQ(pixel(img, 10 * i + 5, 12), qRgb(step * i, 0, 255) | 0xFF000000)
          << width << " block " << i;
    }
    // x = 41 lies in the gap between block 3 (ending at 39) and block 4 (starting at 42).
    EXPECT_EQ(pixel(img, 10 * 3 + 11, 12), kBackdrop) << "transparent: the parent between blocks";
    savePicture(img, QString("progress-gradient-blue-%1").arg(width), 2);
  }
}

TEST(GProgress, RisingAddsBlocksFallingRepaintsWhole) {
  Scene scene(150, 16);
  TGProgress& bar = *scene.bar;
  // Renders once so the initial full paint is already counted in base.
  scene.image();
  const int base = bar.FullPaintCount();
  bar.setPosition(30);
  bar.setPosition(60);
  EXPECT_EQ(bar.FullPaintCount(), base) << "rising only draws blocks";
  EXPECT_EQ(pixel(scene.image(), 10 * 8 + 5, 8), rgbOf(clMaroon));
  // At 20 the last block is (20 * 150 - 4) / 100 / 10 = 2, so block 2 stays and blocks 3 and 8 go
  // back to the background.
  bar.setPosition(20);
  const QImage img = scene.image();
  EXPECT_EQ(bar.FullPaintCount(), base + 1);
  EXPECT_EQ(pixel(img, 10 * 8 + 5, 8), rgbOf(clBtnFace)) << "blocks beyond the position are erased";
  EXPECT_EQ(pixel(img, 10 * 2 + 5, 8), rgbOf(clMaroon));
  EXPECT_EQ(pixel(img, 10 * 3 + 5, 8), rgbOf(clBtnFace));
}

// The bar as it is on the screen: a shown window, read back from what was last put on screen
// (nothing is painted for the reading, unlike grab()).
struct LiveScene {
  LiveScene(int w, int h) : backdrop(w + 10, h + 10) {
    bar = new TGProgress(&backdrop);
    bar->setGeometry(0, 0, w, h);
    backdrop.show();
    // Tests assert this before reading the screen; an unexposed window would give nothing to read.
    exposed = QTest::qWaitForWindowExposed(&backdrop);
  }
  // Converting to RGB32 makes the grabbed pixels compare directly with rgbOf values, whatever
  // format the screen grab returns.
  QImage onScreen() const {
    return backdrop.screen()
        ->grabWindow(backdrop.winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32)
        .copy(bar->geometry());
  }
  Backdrop backdrop;
  TGProgress* bar;
  bool exposed = false;
};

TEST(GProgress, EachRisingPositionIsOnScreenBeforeTheEventLoopRuns) {
  LiveScene scene(150, 16);
  ASSERT_TRUE(scene.exposed);
  // Like a conversion on the user-interface thread: 100 positions without a turn of the loop.
  for (int position = 1; position <= 100; ++position) {
    scene.bar->setPosition(position);
    const int last = scene.bar->LastBlock();
    const QImage screen = scene.onScreen();
    ASSERT_EQ(pixel(screen, 10 * last + 5, 8), rgbOf(clMaroon))
        << "position " << position << ", block " << last;
    // The last block is 14 at position 100, which has no block after it to check.
    if (last < 14) {
      ASSERT_EQ(pixel(screen, 10 * (last + 1) + 5, 8), rgbOf(clBtnFace)) << "position " << position;
    }
  }
}

TEST(GProgress, ChangesWhileHiddenAreShownWhenTheBarReturns) {
  struct Case {
    const char* what;
    bool hideParent;  // the window hidden instead of the bar itself
    std::function<void(TGProgress&)> change;
    int block;  // a block to look at afterwards
    // A falling position of 10 gives last block (1500 - 4) / 100 / 10 = 1, so block 3 shows the
    // background. A rising 90 gives 13, so block 12 is drawn. Block 12 at position 50 is beyond
    // block 7, so it shows the new background.
    QRgb blockColour;
  } cases[] = {
      {"colour", false, [](TGProgress& b) { b.setColor(clBlue); }, 3, rgbOf(clBlue)},
      {"rising position", false, [](TGProgress& b) { b.setPosition(90); }, 12, rgbOf(clMaroon)},
      {"falling position", false, [](TGProgress& b) { b.setPosition(10); }, 3, rgbOf(clBtnFace)},
      {"background", false, [](TGProgress& b) { b.setBackgroundColor(clYellow); }, 12,
       rgbOf(clYellow)},
      {"colour, window hidden", true, [](TGProgress& b) { b.setColor(clBlue); }, 3, rgbOf(clBlue)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LiveScene scene(150, 16);
    ASSERT_TRUE(scene.exposed);
    TGProgress& bar = *scene.bar;
    bar.setPosition(50);
    // The first paint of position 50 goes through the event loop before the screen is read.
    QApplication::processEvents();
    ASSERT_EQ(pixel(scene.onScreen(), 10 * 3 + 5, 8), rgbOf(clMaroon));
    QWidget& hidden =
        c.hideParent ? static_cast<QWidget&>(scene.backdrop) : static_cast<QWidget&>(bar);
    hidden.hide();
    // Processes the hide before the change, so the change happens while nothing is visible.
    QApplication::processEvents();
    c.change(bar);
    hidden.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&scene.backdrop));
    // The repaint after showing arrives through the event loop, so the loop is run several times
    // before the screen is read.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    EXPECT_EQ(pixel(scene.onScreen(), 10 * c.block + 5, 8), c.blockColour);
  }
}

// Position stays within Min..Max, 0..100 by default, and moving either limit past Position drags
// Position with it.
TEST(GProgress, PositionIsClampedAndRangeChangesPullIt) {
  TGProgress bar;
  bar.setPosition(500);
  EXPECT_EQ(bar.Position(), 100);
  bar.setPosition(-3);
  EXPECT_EQ(bar.Position(), 0);
  bar.setPosition(80);
  bar.setMax(50);
  EXPECT_EQ(bar.Position(), 50);
  bar.setMin(60);
  EXPECT_EQ(bar.Position(), 60);
}

// The error box is answered by the scripted user. Each negative value is refused with its own box
// and the old value is kept; Min 5 is accepted first, so Min stays 5.
TEST(GProgress, NegativeMinMaxOrStepShowsTheErrorAndKeepsTheOldValue) {
  platform::ScriptedInteraction user;
  user.install();
  TGProgress bar;
  bar.setMin(5);
  bar.setMax(-1);
  bar.setMin(-7);
  bar.setStep(-2);
  EXPECT_EQ(bar.Min(), 5);
  EXPECT_EQ(bar.Max(), 100);
  EXPECT_EQ(bar.Step(), 10);
  ASSERT_EQ(user.boxes().size(), 3u);
  for (const auto& box : user.boxes()) {
    // 2147483647 is the largest 32-bit signed int.
    EXPECT_EQ(box.text, "Value must be between 0 and 2147483647");
    EXPECT_EQ(box.icon(), platform::MB_ICONERROR);
    EXPECT_EQ(box.buttons(), platform::MB_OK);
  }
  // Zero counts as inside the range, so Step takes it and no further box appears.
  bar.setStep(0);
  EXPECT_EQ(bar.Step(), 0);
  EXPECT_EQ(user.boxes().size(), 3u);
}

}  // namespace
}  // namespace controls::test
