// The skinned slider: value clamping and its single change event, track and thumb arithmetic and
// drawing, and the mouse rules (click beside the thumb, drag, release).
#include <QTest>
#include <gtest/gtest.h>

#include "RenderHelpers.h"
#include "controls/TSlider.h"

namespace controls::test {
namespace {

// Sends a move with no event button but the left button held, which is how a drag arrives; no
// press or release goes with it, so each call tests the move handling alone.
void dragTo(QWidget& w, QPoint p) {
  QMouseEvent e(QEvent::MouseMove, QPointF(p), w.mapToGlobal(QPointF(p)), Qt::NoButton,
                Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&w, &e);
}

// The backdrop is 10 pixels larger in each direction than the slider at (0, 0), so every pixel the
// slider leaves unpainted shows magenta. The slider is a child of the backdrop and is deleted with
// it.
struct Scene {
  Scene(int w, int h) : backdrop(w + 10, h + 10) {
    slider = new TSlider(&backdrop);
    slider->setGeometry(0, 0, w, h);
    slider->show();
  }
  // Rendering the backdrop also paints the slider, so some tests call this only to get the thumb
  // laid out before they use the mouse.
  QImage image() { return render(backdrop).copy(slider->geometry()); }
  Backdrop backdrop;
  TSlider* slider;
};

TEST(Slider, Defaults) {
  TSlider s;
  EXPECT_EQ(s.size(), QSize(50, 200));
  EXPECT_EQ(s.TrackWidth(), 10);
  EXPECT_EQ(s.ThumbSize(), 20);
  EXPECT_EQ(s.TrackColor(), clBtnFace);
  EXPECT_EQ(s.ThumbColor(), clBtnFace);
  EXPECT_EQ(s.Orientation(), slHoriz);
  EXPECT_EQ(s.Minimum(), 0);
  EXPECT_EQ(s.Maximum(), 100);
  EXPECT_EQ(s.Value(), 0);
  EXPECT_TRUE(s.Ctl3D());
  EXPECT_FALSE(s.ThumbPictureVisible());
  // Left is -1 here because the thumb rectangle has not been set yet; it is set only when the
  // slider is drawn.
  EXPECT_EQ(s.ThumbRect().left, -1);
}

// Each row sets a value and gives the clamped result and the running count of events. For example
// 150 clamps to 100 and fires the second event, then setting 100 again fires nothing.
TEST(Slider, ValueIsClampedAndEachRealChangeFiresOnce) {
  struct Step {
    int set;
    int expected;
    int events;  // running total
  } steps[] = {
      {50, 50, 1}, {50, 50, 1}, {150, 100, 2}, {100, 100, 2}, {-5, 0, 3}, {0, 0, 3}, {7, 7, 4},
  };
  TSlider s;
  int events = 0;
  int seen = -1;
  // The handler reads Value() itself, so the check below shows the new value is already stored
  // when the event fires.
  s.OnValueChange = [&](QObject* sender) {
    EXPECT_EQ(sender, &s);
    seen = s.Value();  // stored before the event
    ++events;
  };
  for (const Step& step : steps) {
    s.setValue(step.set);
    EXPECT_EQ(s.Value(), step.expected) << step.set;
    EXPECT_EQ(events, step.events) << step.set;
    if (events) {
      EXPECT_EQ(seen, s.Value());
    }
  }
}

// Traced: setValue(40) fires 1; Minimum 60 pulls the value to 60 and fires 2; Maximum 80 and
// Minimum 10 leave 60 alone; Maximum 50 pulls it to 50 and fires 3.
TEST(Slider, MinimumAndMaximumPullTheValue) {
  TSlider s;
  int events = 0;
  s.OnValueChange = [&](QObject*) { ++events; };
  s.setValue(40);
  s.setMinimum(60);
  EXPECT_EQ(s.Value(), 60);
  s.setMaximum(80);
  EXPECT_EQ(s.Value(), 60);
  s.setMinimum(10);
  EXPECT_EQ(s.Value(), 60);
  s.setMaximum(50);
  EXPECT_EQ(s.Value(), 50);
  EXPECT_EQ(events, 3);
}

// The thumb's offset is (length - ThumbSize) * (Value - Minimum) / (Maximum - Minimum) with
// integer division. A vertical slider counts from the bottom: with 100 free pixels, value 30 gives
// top = 100 - 30 = 70.
TEST(Slider, ThumbAndTrackPositions) {
  struct Case {
    TSliderOrientation o;
    int w, h, thumb, min, max, value;
    Box thumbRect;
  } cases[] = {
      {slHoriz, 145, 20, 19, 0, 31, 0, {0, 0, 19, 20}},
      {slHoriz, 145, 20, 19, 0, 31, 15, {60, 0, 79, 20}},  // 126 * 15 / 31 = 60
      {slHoriz, 145, 20, 19, 0, 31, 31, {126, 0, 145, 20}},
      {slHoriz, 120, 16, 20, 10, 20, 13, {30, 0, 50, 16}},  // 100 * 3 / 10
      {slVertical, 20, 120, 20, 0, 100, 0, {0, 100, 20, 120}},
      {slVertical, 20, 120, 20, 0, 100, 30, {0, 70, 20, 90}},
      {slVertical, 20, 120, 20, 0, 100, 100, {0, 0, 20, 20}},
  };
  for (const Case& c : cases) {
    TSlider s;
    s.resize(c.w, c.h);
    s.setOrientation(c.o);
    s.setThumbSize(c.thumb);
    s.setMaximum(c.max);
    s.setMinimum(c.min);
    s.setValue(c.value);
    const Box t = s.ComputeThumbRect();
    EXPECT_EQ(t.left, c.thumbRect.left) << c.value;
    EXPECT_EQ(t.top, c.thumbRect.top) << c.value;
    EXPECT_EQ(t.right, c.thumbRect.right) << c.value;
    EXPECT_EQ(t.bottom, c.thumbRect.bottom) << c.value;
  }
  // With the default TrackWidth of 10, the track is centred across the height and runs the full
  // length of the slider.
  TSlider h;
  h.resize(145, 21);
  const Box track = h.TrackRect();
  EXPECT_EQ(track.top, 5);  // (21 - 10) / 2
  EXPECT_EQ(track.bottom, 15);
  EXPECT_EQ(track.right, 145);
}

// The thumb covers 0..19 at value 0, so x = 63 is beside it. The value becomes 31 * 63 / 126 =
// 15.5, truncated to 15. Drawing it again gives a left edge of 126 * 15 / 31 = 60, not 63, because
// both divisions round down.
TEST(SliderMouse, ClickBesideTheThumbPutsItsLeftEdgeThere) {
  Scene scene(145, 20);
  TSlider& s = *scene.slider;
  s.setThumbSize(19);
  s.setMaximum(31);
  scene.image();  // first drawing places the thumb
  int events = 0;
  s.OnValueChange = [&](QObject*) { ++events; };
  QTest::mousePress(&s, Qt::LeftButton, {}, QPoint(63, 10));
  EXPECT_EQ(s.Value(), 15);  // 31 * 63 / 126
  EXPECT_FALSE(s.IsDragging());
  QTest::mouseRelease(&s, Qt::LeftButton, {}, QPoint(63, 10));
  EXPECT_EQ(events, 1);
  scene.image();
  EXPECT_EQ(s.ThumbRect().left, 60);
}

// The loop repeats the check with several minimums, so any offset from Minimum in the drag's
// starting value would show up as a changed value or an event.
TEST(SliderMouse, PressOnTheThumbWithoutMovingKeepsTheValue) {
  for (int minimum : {0, 5, 40}) {
    Scene scene(145, 20);
    TSlider& s = *scene.slider;
    s.setMinimum(minimum);
    s.setValue(50);
    scene.image();
    int events = 0;
    s.OnValueChange = [&](QObject*) { ++events; };
    const Box t = s.ThumbRect();
    // Two pixels inside the thumb's left edge, so the press lands on the thumb and starts a drag.
    QTest::mousePress(&s, Qt::LeftButton, {}, QPoint(t.left + 2, 5));
    EXPECT_TRUE(s.IsDragging());
    QTest::mouseRelease(&s, Qt::LeftButton, {}, QPoint(t.left + 2, 5));
    EXPECT_FALSE(s.IsDragging());
    EXPECT_EQ(s.Value(), 50) << minimum;
    EXPECT_EQ(events, 0);
  }
}

// The change is always measured from the press point against the value at the press, 50, not step
// by step. At 65: 50 + 10 = 60. At 200: 50 + 145 clamps to 100. At 300 it is still 100, so no
// event. At 15: 50 - 40 = 10.
TEST(SliderMouse, DraggingMovesByTheDistanceAndStopsAtTheBounds) {
  Scene scene(120, 20);
  TSlider& s = *scene.slider;  // W - T = 100, range 100: one pixel per unit
  s.setValue(50);
  scene.image();
  std::vector<int> values;
  s.OnValueChange = [&](QObject*) { values.push_back(s.Value()); };
  QTest::mousePress(&s, Qt::LeftButton, {}, QPoint(55, 10));
  ASSERT_TRUE(s.IsDragging());
  dragTo(s, QPoint(65, 10));
  dragTo(s, QPoint(65, 3));  // same x: no change, no event
  dragTo(s, QPoint(200, 10));
  dragTo(s, QPoint(300, 10));
  dragTo(s, QPoint(15, 10));
  QTest::mouseRelease(&s, Qt::LeftButton, {}, QPoint(15, 10));
  // dragTo still reports the left button as held, so only the release can have ended the drag.
  dragTo(s, QPoint(90, 10));  // released: no longer dragging
  EXPECT_EQ(values, (std::vector<int>{60, 100, 10}));
}

// Rendering into a throwaway image lays out the thumb without a backdrop. Moving up lowers y, and
// a vertical slider turns that into a higher value.
TEST(SliderMouse, VerticalDragUpRaisesTheValue) {
  TSlider s;
  s.resize(20, 120);
  s.setOrientation(slVertical);
  s.setValue(30);
  QImage sink(s.size(), QImage::Format_RGB32);
  s.render(&sink);
  const Box t = s.ThumbRect();
  QTest::mousePress(&s, Qt::LeftButton, {}, QPoint(10, t.top + 5));
  dragTo(s, QPoint(10, t.top - 15));
  EXPECT_EQ(s.Value(), 50);  // 30 + 100 * 20 / 100
}

// In a 100 x 20 slider the track starts at row (20 - 10) / 2 = 5, and value 50 puts the thumb at
// 80 * 50 / 100 = 40.
TEST(SliderDrawing, TrackAndThumbPixels) {
  const QRgb hi = rgbOf(clBtnHighlight), sh = rgbOf(clBtnShadow), fc = rgbOf(clBtnFace);
  Scene scene(100, 20);
  TSlider& s = *scene.slider;
  s.setColor(clNavy);
  s.setTrackColor(clYellow);
  s.setThumbColor(clRed);
  s.setValue(50);  // thumb 40..60
  QImage img = scene.image();
  // background
  EXPECT_EQ(pixel(img, 20, 1), rgbOf(clNavy));
  // 3D track rows 5..14: shadow along top and left, highlight right and bottom, yellow inside
  EXPECT_EQ(pixel(img, 20, 5), sh);
  EXPECT_EQ(pixel(img, 0, 10), sh);
  EXPECT_EQ(pixel(img, 99, 10), hi);
  EXPECT_EQ(pixel(img, 20, 14), hi);
  EXPECT_EQ(pixel(img, 20, 10), rgbOf(clYellow));
  // 3D thumb (40, 0)-(60, 20): outline rectangle to (58, 18), shadow lines
  EXPECT_EQ(pixel(img, 40, 0), hi);
  EXPECT_EQ(pixel(img, 41, 1), sh);
  EXPECT_EQ(pixel(img, 45, 19), sh);
  EXPECT_EQ(pixel(img, 59, 10), sh);
  EXPECT_EQ(pixel(img, 50, 10), rgbOf(clRed));
  savePicture(img, "slider-3d-value50");

  // Only the thumb's fill is checked here. The disabled slider draws that fill grey in place of
  // ThumbColor.
  s.setEnabled(false);
  img = scene.image();
  EXPECT_EQ(pixel(img, 50, 10), rgbOf(clGray)) << "a disabled slider draws a grey thumb";
  savePicture(img, "slider-3d-disabled");

  s.setEnabled(true);
  // Without Ctl3D the thumb has a black outline, and the track has no bevel at all.
  s.setCtl3D(false);
  img = scene.image();
  EXPECT_EQ(pixel(img, 40, 0), 0xFF000000);
  EXPECT_EQ(pixel(img, 59, 19), 0xFF000000);
  EXPECT_EQ(pixel(img, 20, 5), rgbOf(clYellow));  // flat track: filled only
  savePicture(img, "slider-flat-value50");
  (void)fc;
}

// The first three rows show that a background picture alone makes the slider opaque only when it
// is at least 100 x 20. In the last two rows a thumb picture is set afterwards, and its result
// replaces the background's.
TEST(SliderDrawing, PictureCoveringTheControlMakesItOpaque) {
  struct Case {
    QSize background;
    QSize thumb;  // assigned after the background when valid: the last one decides
    bool opaque;
  } cases[] = {
      {{100, 20}, {}, true},        {{99, 20}, {}, false},      {{200, 40}, {}, true},
      {{100, 20}, {19, 20}, false}, {{10, 10}, {20, 20}, true},
  };
  for (const Case& c : cases) {
    TSlider s;
    s.resize(100, 20);
    QImage background(c.background, QImage::Format_RGB32);
    background.fill(Qt::green);
    s.setBackgroundPicture(background);
    if (c.thumb.isValid()) {
      QImage thumb(c.thumb, QImage::Format_RGB32);
      thumb.fill(Qt::red);
      s.setThumbPicture(thumb);
    }
    EXPECT_EQ(s.testAttribute(Qt::WA_OpaquePaintEvent), c.opaque)
        << c.background.width() << " " << c.thumb.width();
  }
}

// The 10 x 10 background is stretched over the whole 100 x 20 control. The 8-pixel-wide thumb
// picture is drawn at its own size from the thumb's left edge (40..47), and with ThumbStretch it
// fills the whole thumb up to 59.
TEST(SliderDrawing, Pictures) {
  Scene scene(100, 20);
  TSlider& s = *scene.slider;
  QImage background(10, 10, QImage::Format_RGB32);
  background.fill(qRgb(0, 128, 0));
  QImage thumb(8, 20, QImage::Format_RGB32);
  thumb.fill(qRgb(255, 128, 0));
  s.setBackgroundPicture(background);
  s.setThumbPicture(thumb);
  s.setThumbPictureVisible(true);
  s.setValue(50);
  s.setEnabled(false);  // a thumb picture is drawn unchanged
  const QImage img = scene.image();
  EXPECT_EQ(pixel(img, 95, 1), qRgb(0, 128, 0) | 0xFF000000) << "background stretched over all";
  EXPECT_EQ(pixel(img, 40, 10), qRgb(255, 128, 0) | 0xFF000000);
  EXPECT_EQ(pixel(img, 47, 10), qRgb(255, 128, 0) | 0xFF000000);
  EXPECT_NE(pixel(img, 48, 10), qRgb(255, 128, 0) | 0xFF000000) << "own size without ThumbStretch";
  savePicture(img, "slider-pictures");
  s.setThumbStretch(true);
  EXPECT_EQ(pixel(scene.image(), 59, 10), qRgb(255, 128, 0) | 0xFF000000);
}

}  // namespace
}  // namespace controls::test
