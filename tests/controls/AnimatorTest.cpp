// The bitmap animator: cutting frames from a strip, the setters' clamping, the four playing
// orders on a manual clock, and what it paints.
#include <gtest/gtest.h>

#include "RenderHelpers.h"
#include "controls/TBmpAnimator.h"
#include "platform/ManualClock.h"

namespace controls::test {
namespace {

// One fill colour per frame, in strip order; the tests read a frame's centre pixel back and
// compare it with these to tell which frame was cut, painted or shown.
const std::vector<QRgb> kFrameColors{0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};

// Four 13 x 13 frames side by side, each a coloured square on a clBtnFace border.
QImage strip52x13() { return glyphStrip(kFrameColors, 13, rgbOf(clBtnFace)); }

// A fresh animator has no image, so it has no frames and Max is 0.
TEST(BmpAnimator, Defaults) {
  platform::ManualClock clock;
  TBmpAnimator a(nullptr, clock);
  EXPECT_EQ(a.size(), QSize(60, 60));
  EXPECT_EQ(a.NumFrames(), 0);
  EXPECT_EQ(a.Orientation(), toHorizontal);
  EXPECT_FALSE(a.Enabled());
  EXPECT_EQ(a.Speed(), 15);
  EXPECT_EQ(a.Direction(), tdForward);
  EXPECT_EQ(a.Min(), 0);
  EXPECT_EQ(a.Max(), 0);
  EXPECT_EQ(a.Color(), clBtnFace);
  // The period is 1000 ms divided by Speed and truncated: Speed 15 gives 1000 / 15 = 66 ms. Speed
  // 20 gives 50 ms and Speed 10 gives 100 ms further down.
  EXPECT_EQ(a.TimerInterval(), 66u);  // follows Speed from the start
}

// The cases fix how a strip is cut. A width that is a multiple of the height gives horizontal
// frames, and a height that is a multiple of the width gives vertical ones. A square counts as one
// vertical frame. With neither, the whole image is one frame unless a count was set first: 50 px
// split into 2 frames gives frames 25 px wide.
TEST(BmpAnimator, CutsFramesFromTheStrip) {
  struct Case {
    int w, h, presetFrames;
    TOrientation orientation;
    int frames, frameW, frameH;
  } cases[] = {
      {52, 13, 0, toHorizontal, 4, 13, 13},
      {13, 52, 0, toVertical, 4, 13, 13},
      {13, 13, 0, toVertical, 1, 13, 13},
      {50, 13, 0, toHorizontal, 1, 50, 13},  // neither a multiple: one frame
      {50, 13, 2, toHorizontal, 2, 25, 13},  // ... or the count set before
  };
  platform::ManualClock clock;
  for (const Case& c : cases) {
    TBmpAnimator a(nullptr, clock);
    // Zero means the count is left at its default, so the image alone decides it.
    if (c.presetFrames) a.setNumFrames(c.presetFrames);
    QImage img(c.w, c.h, QImage::Format_RGB32);
    img.fill(Qt::red);
    a.setImage(img);
    EXPECT_EQ(a.Orientation(), c.orientation) << c.w << "x" << c.h;
    EXPECT_EQ(a.NumFrames(), c.frames) << c.w << "x" << c.h;
    // Max follows the new frame count and points at the last frame index.
    EXPECT_EQ(a.Max(), c.frames - 1);
    EXPECT_EQ(a.Frames().count(), c.frames);
    EXPECT_EQ(a.FrameSize(), QSize(c.frameW, c.frameH));
  }
  // A second animator checks the content of the cut frames rather than their number.
  TBmpAnimator a(nullptr, clock);
  a.setImage(strip52x13());
  for (int k = 0; k < 4; ++k) {
    const QImage frame = a.Frames().image(k);
    EXPECT_EQ(frame.pixel(6, 6), kFrameColors[size_t(k)]) << k;
    // The border pixels, which are in clBtnFace, come out fully transparent in every frame, so
    // clBtnFace works as the mask colour.
    EXPECT_EQ(qAlpha(frame.pixel(0, 0)), 0) << "clBtnFace pixels are masked";
  }
  // With AutoSize the control shrinks from its 60 x 60 default to one 13 x 13 frame.
  a.setAutoSize(true);
  EXPECT_EQ(a.size(), QSize(13, 13));
}

// The strip has four frames, so positions and limits are kept within 0..3.
TEST(BmpAnimator, SettersClamp) {
  platform::ManualClock clock;
  TBmpAnimator a(nullptr, clock);
  a.setImage(strip52x13());
  a.setPosition(7);
  // Position 7 is past the last frame and is pulled back to 3.
  EXPECT_EQ(a.Position(), 3);
  a.setMax(9);
  EXPECT_EQ(a.Max(), 3);
  a.setMin(2);
  a.setMax(1);
  // Min is already 2, so asking for Max 1 leaves Max at 2.
  EXPECT_EQ(a.Max(), 2) << "not below Min";
  a.setMin(5);
  EXPECT_EQ(a.Min(), 2) << "not above Max";
  a.setMin(-4);
  EXPECT_EQ(a.Min(), 0);
  a.setSpeed(20);
  EXPECT_EQ(a.TimerInterval(), 50u);
  a.setSpeed(0);
  // The 50 ms comes from the earlier Speed 20; a zero Speed is ignored rather than divided by.
  EXPECT_EQ(a.TimerInterval(), 50u) << "Speed 0 leaves the period";
}

// Returns the frame shown after each of `ticks` periods of 100 ms on a private manual clock. Min
// and Max are set before Direction, and Direction is set before the animator is enabled.
std::vector<int> run(TDirection direction, int minimum, int maximum, int ticks) {
  platform::ManualClock clock;
  TBmpAnimator a(nullptr, clock);
  a.setImage(strip52x13());
  a.setMin(minimum);
  a.setMax(maximum);
  a.setDirection(direction);
  a.setSpeed(10);  // 100 ms
  a.setEnabled(true);
  // For the two orders that start backwards, the direction is switched to forward and back again
  // after enabling. The expected sequences for these orders begin at Max - 1, which is 2 for the
  // range 0..3.
  if (direction == tdBack || direction == tdBackFwd)
    a.setDirection(tdForward), a.setDirection(direction);
  std::vector<int> shown;
  for (int i = 0; i < ticks; ++i) {
    // Each advance equals exactly one period at Speed 10, so each entry is one step.
    clock.advance(100);
    shown.push_back(a.ShownFrame());
  }
  return shown;
}

// Starting from Min, tdFwdBack turns at each end (3 then 2, 0 then 1). tdForward wraps from Max to
// Min, so the range 1..2 gives 2, 1, 2, 1. tdBack wraps from 0 to 3.
TEST(BmpAnimator, PlayingOrders) {
  EXPECT_EQ(run(tdFwdBack, 0, 3, 7), (std::vector<int>{1, 2, 3, 2, 1, 0, 1}));
  EXPECT_EQ(run(tdForward, 0, 3, 6), (std::vector<int>{1, 2, 3, 0, 1, 2}));
  EXPECT_EQ(run(tdForward, 1, 2, 4), (std::vector<int>{2, 1, 2, 1}));
  EXPECT_EQ(run(tdBack, 0, 3, 5), (std::vector<int>{2, 1, 0, 3, 2}));
  EXPECT_EQ(run(tdBackFwd, 0, 3, 7), (std::vector<int>{2, 1, 0, 1, 2, 3, 2}));
}

TEST(BmpAnimator, TimerRunsOnlyWhileEnabledAndRestartsAtMin) {
  platform::ManualClock clock;
  TBmpAnimator a(nullptr, clock);
  a.setImage(strip52x13());
  a.setSpeed(10);
  clock.advance(500);
  // While disabled, no time advances the animation and no frame is shown (-1).
  EXPECT_EQ(a.ShownFrame(), -1);
  a.setEnabled(true);
  clock.advance(250);
  // 250 ms at a 100 ms period holds two whole ticks: 0 → 1 → 2.
  EXPECT_EQ(a.ShownFrame(), 2);
  a.setEnabled(false);
  clock.advance(500);
  // Disabling returns the current frame to Min (0 here), so the next run starts again from there.
  EXPECT_EQ(a.CurrentFrame(), 0);
  a.setEnabled(true);
  clock.advance(100);
  EXPECT_EQ(a.ShownFrame(), 1);
}

// The animator covers the top-left 20 x 20 of a 40 x 40 backdrop. Each render repaints the whole
// backdrop with the animator on it.
TEST(BmpAnimator, Painting) {
  platform::ManualClock clock;
  Backdrop backdrop(40, 40);
  auto* a = new TBmpAnimator(&backdrop, clock);
  a->setGeometry(0, 0, 20, 20);
  a->show();
  QImage img = render(backdrop);
  // Without an image, the control paints a black outline around a clBtnFace face.
  EXPECT_EQ(pixel(img, 0, 0), 0xFF000000) << "empty image: outlined face rectangle";
  EXPECT_EQ(pixel(img, 10, 10), rgbOf(clBtnFace));
  savePicture(img.copy(0, 0, 20, 20), "animator-empty", 6);

  a->setImage(strip52x13());
  a->setPosition(2);
  img = render(backdrop);
  EXPECT_EQ(pixel(img, 6, 6), kFrameColors[2]);
  // The frame is 13 x 13 and drawn at the top left. Its masked border is filled with Color while
  // Transparent is off.
  EXPECT_EQ(pixel(img, 0, 0), rgbOf(clBtnFace)) << "opaque: masked parts in Color";
  // (15, 15) lies outside the 13 x 13 frame but inside the control.
  EXPECT_EQ(pixel(img, 15, 15), kBackdrop) << "beyond the frame the parent shows";
  savePicture(img.copy(0, 0, 20, 20), "animator-stopped-position2", 6);

  a->setTransparent(true);
  img = render(backdrop);
  EXPECT_EQ(pixel(img, 0, 0), kBackdrop) << "transparent: masked parts show the parent";

  a->setSpeed(10);
  a->setEnabled(true);
  img = render(backdrop);
  // Once enabled, nothing is painted until the first tick picks a frame, so the transparent
  // control shows only the backdrop.
  EXPECT_EQ(pixel(img, 6, 6), kBackdrop) << "running: nothing before the first tick";
  clock.advance(100);
  img = render(backdrop);
  // The first tick moves from Min 0 to frame 1.
  EXPECT_EQ(pixel(img, 6, 6), kFrameColors[1]);
  savePicture(img.copy(0, 0, 20, 20), "animator-running-frame1", 6);
}

}  // namespace
}  // namespace controls::test
