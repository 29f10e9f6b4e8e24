// The skinned push button: glyph cutting, gray and disabled images, which cell is drawn, frames
// of every style, content layout, and the mouse, latch and accelerator behaviour.
#include <QEnterEvent>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

#include "controls/TTransparentButton.h"
#include "RenderHelpers.h"

namespace controls::test {
namespace {

// All four colours carry full alpha, so they compare directly with the values pixel() returns.
constexpr QRgb kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kYellow = 0xFFFFFF00, kCyan = 0xFF00FFFF;

// Sends the enter event straight to the widget, so the hover state changes without a real cursor;
// the positions given do not matter to these tests.
void enter(QWidget& w) {
  QEnterEvent e(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
  QCoreApplication::sendEvent(&w, &e);
}
void leave(QWidget& w) {
  QEvent e(QEvent::Leave);
  QCoreApplication::sendEvent(&w, &e);
}
// The held buttons default to the left button. Passing Qt::NoButton gives a plain hover move after
// a release.
void moveTo(QWidget& w, QPoint p, Qt::MouseButtons held = Qt::LeftButton) {
  QMouseEvent e(QEvent::MouseMove, QPointF(p), w.mapToGlobal(QPointF(p)), Qt::NoButton, held,
                Qt::NoModifier);
  QCoreApplication::sendEvent(&w, &e);
}

// A button on a magenta backdrop.
struct Scene {
  // The same layout as the slider scene: a 20 x 20 button at (0, 0) on a backdrop 10 pixels
  // larger, owned by that backdrop.
  explicit Scene(int w = 20, int h = 20) : backdrop(w + 10, h + 10) {
    button = new TTransparentButton(&backdrop);
    button->setGeometry(0, 0, w, h);
    button->show();
  }
  QImage image() { return render(backdrop).copy(button->geometry()); }
  Backdrop backdrop;
  TTransparentButton* button;
};

// Pictures written as rows of characters, one character per pixel.
QImage fromArt(const std::vector<std::string>& rows, const std::map<char, QRgb>& colors) {
  // The size comes from the first row, so every row must be as long. Every character must be a key
  // of colors, or colors.at throws std::out_of_range.
  QImage image(int(rows[0].size()), int(rows.size()), QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      image.setPixel(x, y, colors.at(rows[size_t(y)][size_t(x)]));
  return image;
}

// The gray value is (11 R + 59 G + 30 B) / 100, truncated. Pure red gives 2805 / 100 = 28, pure
// blue 7650 / 100 = 76 and pure green 15045 / 100 = 150.
TEST(TransparentButtonImages, GrayUsesElevenFiftyNineThirty) {
  struct Case {
    QRgb in;
    int gray;
  } cases[] = {
      {qRgb(200, 100, 50), (11 * 200 + 59 * 100 + 30 * 50) / 100},  // 96, not the usual 124
      {qRgb(255, 0, 0), 28},
      {qRgb(0, 0, 255), 76},
      {qRgb(0, 255, 0), 150},
      {qRgb(255, 255, 255), 255},
      {qRgb(0, 0, 0), 0},
  };
  for (const Case& c : cases) {
    QImage cell(1, 1, QImage::Format_RGB32);
    cell.setPixel(0, 0, c.in);
    const QImage gray = TTransparentButton::MakeGrayImage(cell);
    EXPECT_EQ(pixel(gray, 0, 0), qRgb(c.gray, c.gray, c.gray)) << std::hex << c.in;
  }
}

// In the expected picture the black and red pixels become shadow, and the white pixels become face
// like the background. A highlight copy of the ink, shifted one pixel right and down, shows only
// where no shadow covers it, which here is (3, 3).
TEST(TransparentButtonImages, DisabledImageEmbossesTheInk) {
  // '.' is the top-left colour (green), 'W' white, '#' black and 'r' red are ink.
  const QImage cell =
      fromArt({"....", ".#W.", ".Wr.", "...."},
              {{'.', 0xFF00FF00}, {'W', 0xFFFFFFFF}, {'#', 0xFF000000}, {'r', 0xFFFF0000}});
  const QImage expected =
      fromArt({"ffff", "fsff", "ffsf", "fffh"},
              {{'f', rgbOf(clBtnFace)}, {'h', rgbOf(clBtnHighlight)}, {'s', rgbOf(clBtnShadow)}});
  const QImage disabled = TTransparentButton::MakeDisabledImage(cell);
  ASSERT_EQ(disabled.size(), expected.size());
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(pixel(disabled, x, y), pixel(expected, x, y)) << x << "," << y;
}

// A width of 1 to 4 times the height sets NumGlyphs to that ratio; a ratio of 5 gives 1. Any other
// width keeps the earlier count. The list always holds two images beyond the cells, each cell
// being width / NumGlyphs wide: 25 / 2 = 12 and 2 / 4 = 0.
TEST(TransparentButtonGlyph, StripSetsNumGlyphsWhenWidthIsAMultipleOfHeight) {
  struct Case {
    int width, height, before, expected;
  } cases[] = {
      {10, 10, 3, 1}, {20, 10, 1, 2}, {30, 10, 1, 3},
      {40, 10, 1, 4}, {50, 10, 3, 1},  // five square cells: drawn as one picture
      {25, 10, 2, 2},                  // not a multiple: keeps what was set
      {25, 10, 3, 3}, {2, 10, 4, 4},   // cells narrower than a pixel: empty cells, nothing drawn,
                                       // nothing breaks
  };
  for (const Case& c : cases) {
    TTransparentButton button;
    button.setNumGlyphs(c.before);
    QImage strip(c.width, c.height, QImage::Format_RGB32);
    strip.fill(Qt::red);
    button.setGlyph(strip);
    EXPECT_EQ(button.NumGlyphs(), c.expected) << c.width << "x" << c.height;
    ASSERT_EQ(button.GlyphList().count(), c.expected + 2);
    EXPECT_EQ(button.GlyphList().image(0).width(), c.width / c.expected);
  }
}

// An empty image is ignored and the old list stays. Changing NumGlyphs afterwards keeps the three
// 10-pixel cells cut before.
TEST(TransparentButtonGlyph, EmptyGlyphLeavesTheListAndNumGlyphsChangeDoesNotRecut) {
  TTransparentButton button;
  button.setGlyph(glyphStrip({kRed, kBlue, kYellow}, 10));
  ASSERT_EQ(button.GlyphList().count(), 5);
  button.setGlyph(QImage());
  EXPECT_EQ(button.GlyphList().count(), 5);
  button.setGlyph(glyphStrip({kRed, kBlue, kYellow}, 10));
  button.setNumGlyphs(2);
  EXPECT_EQ(button.GlyphList().count(), 5);
  EXPECT_EQ(button.GlyphList().image(0).width(), 10);
}

// The mask colour is taken from each cell's bottom-left pixel and turns transparent wherever it
// appears, including the top-left of the border. The fill inside keeps its colour and full alpha.
TEST(TransparentButtonGlyph, MaskIsTheBottomLeftPixelOfEachCell) {
  TTransparentButton button;
  button.setGlyph(glyphStrip({kRed, kBlue}, 8, 0xFF00FF00));
  const QImage cell = button.GlyphList().image(1);
  EXPECT_EQ(qAlpha(cell.pixel(0, 7)), 0);
  EXPECT_EQ(qAlpha(cell.pixel(0, 0)), 0);
  EXPECT_EQ(cell.pixel(4, 4), kBlue);
}

// Which picture is drawn, read from the colour at the glyph's centre.
TEST(TransparentButtonGlyph, CellDrawnByNumGlyphsAndState) {
  // The gray image of the red first cell: 11 * 255 / 100 = 28 on every channel.
  enum State { Normal, Disabled, Pressed };
  const QRgb gray0 = [] {
    const int g = (11 * 255 + 59 * 0 + 30 * 0) / 100;
    return qRgb(g, g, g);
  }();
  struct Case {
    int cells;
    State state;
    QRgb center;
  } cases[] = {
      {1, Normal, kRed},
      {1, Pressed, kRed},
      {1, Disabled, rgbOf(clBtnShadow)},  // the red fill is ink
      {2, Normal, kRed},
      {2, Pressed, kRed},
      {2, Disabled, kBlue},
      {3, Normal, kRed},
      {3, Pressed, kYellow},
      {3, Disabled, kBlue},
      {4, Normal, kRed},
      {4, Pressed, kYellow},
      {4, Disabled, kBlue},
  };
  const std::vector<QRgb> colors{kRed, kBlue, kYellow, kCyan};
  for (const Case& c : cases) {
    // Each case runs twice: with fsNone, and with Explorer style while the mouse is away.
    for (bool explorerAway : {false, true}) {
      Scene scene(20, 20);
      TTransparentButton& b = *scene.button;
      b.setFrameStyle(explorerAway ? fsExplorer : fsNone);
      b.setGlyph(glyphStrip(std::vector<QRgb>(colors.begin(), colors.begin() + c.cells), 10));
      if (c.state == Disabled) b.setEnabled(false);
      // Pressing at the centre captures the mouse and draws the button pressed.
      if (c.state == Pressed) QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(10, 10));
      const QImage img = scene.image();
      // The glyph is centred at (5, 5) + 5, moved by one when drawn pressed.
      const int at = c.state == Pressed ? 11 : 10;
      QRgb expected = c.center;
      // Explorer style with AutoGray and the mouse away draws the gray image, except that a
      // disabled one-cell button shows the disabled image.
      if (explorerAway && !(c.state == Disabled && c.cells == 1)) expected = gray0;
      EXPECT_EQ(pixel(img, at, at), expected)
          << "cells " << c.cells << " state " << c.state << " explorer " << explorerAway;
      // The cell begins at 5, so (1, 1) lies outside the glyph, and a transparent button without a
      // frame leaves it unpainted.
      EXPECT_EQ(pixel(img, 1, 1), kBackdrop) << "the parent shows through";
    }
  }
}

// Hovering shows the colour cell. With AutoGray turned off, leaving also keeps the colour cell, so
// the gray image needs AutoGray as well as the mouse being away.
TEST(TransparentButtonGlyph, ExplorerShowsColourCellWhileMouseIsOver) {
  Scene scene(20, 20);
  scene.button->setGlyph(glyphStrip({kRed}, 10));
  enter(*scene.button);
  EXPECT_EQ(pixel(scene.image(), 10, 10), kRed);
  scene.button->setAutoGray(false);
  leave(*scene.button);
  EXPECT_EQ(pixel(scene.image(), 10, 10), kRed);
}

// The cell spans 5..14, so (5, 5) is a mask-coloured border pixel. An opaque button shows it in
// the face colour rather than the backdrop.
TEST(TransparentButtonGlyph, OpaqueButtonShowsMaskedPixelsInFaceColour) {
  Scene scene(20, 20);
  scene.button->setFrameStyle(fsNone);
  scene.button->setTransparent(false);
  scene.button->setGlyph(glyphStrip({kRed}, 10));
  const QImage img = scene.image();
  EXPECT_EQ(pixel(img, 5, 5), rgbOf(clBtnFace));  // masked border of the glyph
  EXPECT_EQ(pixel(img, 10, 10), kRed);
  EXPECT_EQ(pixel(img, 0, 0), rgbOf(clBtnFace));  // background fill
}

// Frame pixels: top-left corner, the pixel inside it, bottom-right corner, the one inside it and
// the centre, on a 20 x 20 transparent button without a glyph.
TEST(TransparentButtonFrames, EveryStyleWithBorderWidthZeroAndOne) {
  // B is the backdrop showing through and K is black. The rows show that Regular, Indent and
  // Explorer draw no frame at border width 0, while Light, Dark and Mono draw a one-pixel edge at
  // any width.
  const QRgb B = kBackdrop, K = 0xFF000000, hi = rgbOf(clBtnHighlight), sh = rgbOf(clBtnShadow),
             fc = rgbOf(clBtnFace), dk = rgbOf(cl3DDkShadow);
  struct Case {
    TFrameStyle style;
    int border;
    bool mouseInside, pressed, transparent;
    QRgb topLeft, inner, bottomRight, innerBottomRight, center;
  } cases[] = {
      // raised, mouse away
      {fsRegular, 1, false, false, true, hi, fc, K, sh, B},
      {fsRegular, 0, false, false, true, B, B, B, B, B},
      {fsIndent, 1, false, false, true, sh, hi, hi, sh, B},
      {fsIndent, 0, false, false, true, B, B, B, B, B},
      {fsExplorer, 1, false, false, true, B, B, B, B, B},
      {fsExplorer, 1, true, false, true, hi, B, sh, B, B},
      {fsExplorer, 0, true, false, true, B, B, B, B, B},
      {fsNone, 1, true, false, true, B, B, B, B, B},
      {fsLight, 1, false, false, true, hi, B, sh, B, B},
      {fsLight, 0, false, false, true, hi, B, sh, B, B},
      {fsDark, 0, false, false, true, fc, B, dk, B, B},
      {fsMono, 0, false, false, true, hi, B, dk, B, B},
      // pressed (mouse inside)
      {fsRegular, 1, true, true, true, K, sh, hi, fc, B},
      {fsRegular, 0, true, true, true, B, B, B, B, B},
      {fsIndent, 1, true, true, true, K, sh, hi, fc, B},
      {fsExplorer, 1, true, true, true, sh, B, hi, B, B},
      {fsNone, 1, true, true, true, B, B, B, B, B},
      {fsLight, 0, true, true, true, sh, B, hi, B, B},
      {fsDark, 0, true, true, true, dk, B, fc, B, B},
      {fsMono, 0, true, true, true, dk, B, hi, B, B},
      // opaque
      {fsRegular, 1, false, false, false, hi, fc, K, sh, fc},
      {fsExplorer, 1, false, false, false, fc, fc, fc, fc, fc},
      // the outline rectangle stops one pixel short of the right and bottom edges
      {fsIndent, 0, false, false, false, sh, fc, B, sh, fc},
  };
  int n = 0;
  for (const Case& c : cases) {
    Scene scene(20, 20);
    TTransparentButton& b = *scene.button;
    b.setFrameStyle(c.style);
    b.setBorderWidth(c.border);
    b.setTransparent(c.transparent);
    if (c.mouseInside) enter(b);
    if (c.pressed) QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(10, 10));
    const QImage img = scene.image();
    const std::string what = "style " + std::to_string(c.style) + " border " +
                             std::to_string(c.border) + (c.pressed ? " pressed" : "") +
                             (c.transparent ? "" : " opaque");
    EXPECT_EQ(pixel(img, 0, 0), c.topLeft) << what;
    EXPECT_EQ(pixel(img, 1, 1), c.inner) << what;
    EXPECT_EQ(pixel(img, 19, 19), c.bottomRight) << what;
    EXPECT_EQ(pixel(img, 18, 18), c.innerBottomRight) << what;
    EXPECT_EQ(pixel(img, 10, 10), c.center) << what;
    // Saves every fourth case. The file name carries the style's enum number, the border width and
    // the pressed and opaque marks.
    if (n++ % 4 == 0)
      savePicture(img,
                  QString("button-frame-%1-bw%2%3%4")
                      .arg(c.style)
                      .arg(c.border)
                      .arg(c.pressed ? "-pressed" : "")
                      .arg(c.transparent ? "" : "-opaque"),
                  8);
  }
}

// The glyph goes on the side opposite the alignment and is centred on the other axis, and corner
// alignments count as top or bottom. Top puts the glyph's top at 40 - 10 - 2 = 28, and Center at
// (40 - 10) / 2 = 15.
TEST(TransparentButtonLayout, GlyphPlacedByTextAlign) {
  struct Case {
    TTextAlign align;
    int left, top;  // W = H = 40, glyph 10 x 10, Spacing 2
  } cases[] = {
      {ttaTopLeft, 15, 28},   {ttaTop, 15, 28},        {ttaTopRight, 15, 28},
      {ttaRight, 2, 15},      {ttaBottomRight, 15, 2}, {ttaBottom, 15, 2},
      {ttaBottomLeft, 15, 2}, {ttaLeft, 28, 15},       {ttaCenter, 15, 15},
  };
  for (const Case& c : cases) {
    Scene scene(40, 40);
    scene.button->setFrameStyle(fsNone);
    scene.button->setTextAlign(c.align);
    scene.button->setGlyph(glyphStrip({kRed}, 10));
    const QRect glyph = boundsOf(scene.image(), kRed);
    // The red fill starts one pixel inside the cell.
    EXPECT_EQ(glyph.topLeft(), QPoint(c.left + 1, c.top + 1)) << "align " << c.align;
  }
}

TEST(TransparentButtonLayout, CaptionGoesOppositeTheGlyph) {
  struct Case {
    TTextAlign align;
    const char* side;
  } cases[] = {{ttaTop, "above"}, {ttaBottom, "below"}, {ttaLeft, "left"}, {ttaRight, "right"}};
  for (const Case& c : cases) {
    Scene scene(60, 60);
    TTransparentButton& b = *scene.button;
    b.setFrameStyle(fsNone);
    b.setTextAlign(c.align);
    b.setGlyph(glyphStrip({kRed}, 10));
    b.setCaption("&Ab");
    b.setFont(QFont(b.font().family(), 9));
    const QImage img = scene.image();
    const QRect glyph = boundsOf(img, kRed);
    // With fsNone there is no black frame, so the black pixels can only be the caption.
    const QRect text = boundsOf(img, 0xFF000000);  // the caption in the text colour
    ASSERT_FALSE(text.isNull()) << c.side;
    const std::string side = c.side;
    if (side == "above") {
      EXPECT_LT(text.bottom(), glyph.top());
    } else if (side == "below") {
      EXPECT_GT(text.top(), glyph.bottom());
    } else if (side == "left") {
      EXPECT_LT(text.right(), glyph.left());
    } else {
      EXPECT_GT(text.left(), glyph.right());
    }
    savePicture(img, QString("button-caption-%1").arg(c.side));
  }
}

// The bool indexes the array: heights[0] is the one-line caption and heights[1] the wrapped one,
// both in a 40-pixel-wide button.
TEST(TransparentButtonLayout, WordWrapBreaksTheCaptionIntoLines) {
  int heights[2] = {0, 0};
  for (bool wrap : {false, true}) {
    Scene scene(40, 60);
    scene.button->setFrameStyle(fsNone);
    scene.button->setWordWrap(wrap);
    scene.button->setCaption("Send Mail");
    const QImage img = scene.image();
    heights[wrap] = boundsOf(img, 0xFF000000).height();
    savePicture(img, wrap ? "button-caption-wrapped" : "button-caption-one-line");
  }
  EXPECT_GT(heights[1], heights[0] * 3 / 2) << "two lines instead of one";
}

// A disabled caption draws no pixel in the text colour, only shadow and highlight.
TEST(TransparentButtonLayout, DisabledCaptionIsEmbossed) {
  Scene scene(60, 30);
  scene.button->setFrameStyle(fsNone);
  scene.button->setCaption("Open");
  scene.button->setEnabled(false);
  const QImage img = scene.image();
  EXPECT_EQ(countOf(img, 0xFF000000), 0);
  EXPECT_GT(countOf(img, rgbOf(clBtnShadow)), 0);
  EXPECT_GT(countOf(img, rgbOf(clBtnHighlight)), 0);
  savePicture(img, "button-caption-disabled");
}

// ---- behaviour ----

struct Counts {
  // Each handler only counts its calls. attach replaces any handlers already on the button.
  int click = 0, down = 0, up = 0, move = 0, enter = 0, exit = 0;
  void attach(TTransparentButton& b) {
    b.OnClick = [this](QObject*) { ++click; };
    b.OnMouseDown = [this](QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { ++down; };
    b.OnMouseUp = [this](QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { ++up; };
    b.OnMouseMove = [this](QObject*, Qt::KeyboardModifiers, int, int) { ++move; };
    b.OnMouseEnter = [this](QObject*) { ++enter; };
    b.OnMouseExit = [this](QObject*) { ++exit; };
  }
};

// The release lands at a different point inside the button and still counts as a click.
TEST(TransparentButtonMouse, PlainClickInside) {
  Scene scene;
  Counts n;
  n.attach(*scene.button);
  QTest::mousePress(scene.button, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(scene.button->IsDrawnPressed());
  EXPECT_TRUE(scene.button->IsCaptured());
  QTest::mouseRelease(scene.button, Qt::LeftButton, {}, QPoint(6, 6));
  EXPECT_EQ(n.click, 1);
  EXPECT_EQ(n.down, 1);
  EXPECT_EQ(n.up, 1);
  EXPECT_FALSE(scene.button->IsDrawnPressed());
  EXPECT_FALSE(scene.button->IsCaptured());
}

// The double-click event counts as a second press, so a double click gives two downs, two ups and
// two clicks.
TEST(TransparentButtonMouse, DoubleClickIsTwoClicks) {
  Scene scene;
  Counts n;
  n.attach(*scene.button);
  // What a window system delivers for a double click: press, release, double click, release.
  QTest::mouseClick(scene.button, Qt::LeftButton, {}, QPoint(5, 5));
  QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5),
                  scene.button->mapToGlobal(QPointF(5, 5)), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
  QCoreApplication::sendEvent(scene.button, &dbl);
  QTest::mouseRelease(scene.button, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(n.click, 2);
  EXPECT_EQ(n.down, 2);
  EXPECT_EQ(n.up, 2);
}

// A button latched with setDown still clicks, but raises no OnMouseUp and stays drawn pressed
// until setDown(false).
TEST(TransparentButtonMouse, DownButtonStaysPressedAndRaisesClickButNoMouseUp) {
  Scene scene;
  Counts n;
  n.attach(*scene.button);
  scene.button->setDown(true);
  EXPECT_TRUE(scene.button->IsDrawnPressed());
  QTest::mousePress(scene.button, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseRelease(scene.button, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(n.click, 1);
  EXPECT_EQ(n.up, 0);
  EXPECT_TRUE(scene.button->IsDrawnPressed());
  EXPECT_TRUE(scene.button->Down());  // the button never changes Down by itself
  scene.button->setDown(false);
  EXPECT_FALSE(scene.button->IsDrawnPressed());
}

// Flipping Down inside OnClick makes the button a toggle: the first click latches it, the second
// releases it.
TEST(TransparentButtonMouse, ToggleInOnClickLatches) {
  Scene scene;
  TTransparentButton& b = *scene.button;
  b.OnClick = [&b](QObject*) { b.setDown(!b.Down()); };
  QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(b.Down());
  EXPECT_TRUE(b.IsDrawnPressed());
  QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(b.Down());
  EXPECT_FALSE(b.IsDrawnPressed());
}

// The pressed look follows the pointer while it is captured. A release outside raises OnMouseUp
// but no click, and each of the three moves raises OnMouseMove.
TEST(TransparentButtonMouse, DraggingOutAndBackRedrawsAndReleaseOutsideDoesNotClick) {
  Scene scene;
  Counts n;
  n.attach(*scene.button);
  TTransparentButton& b = *scene.button;
  QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(5, 5));
  moveTo(b, QPoint(30, 5));
  EXPECT_FALSE(b.IsDrawnPressed());
  moveTo(b, QPoint(6, 6));
  EXPECT_TRUE(b.IsDrawnPressed());
  moveTo(b, QPoint(-3, 6));
  QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(-3, 6));
  EXPECT_EQ(n.click, 0);
  EXPECT_EQ(n.up, 1);
  EXPECT_EQ(n.move, 3);
  EXPECT_FALSE(b.IsCaptured());
}

// The right press arrives while the left press holds the capture, so it raises no OnMouseDown. The
// right release then ends the capture and raises the only OnMouseUp.
TEST(TransparentButtonMouse, SecondPressWhileCapturedIsIgnored) {
  Scene scene;
  Counts n;
  n.attach(*scene.button);
  TTransparentButton& b = *scene.button;
  QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mousePress(&b, Qt::RightButton, {}, QPoint(6, 6));
  EXPECT_EQ(n.down, 1);
  QTest::mouseRelease(&b, Qt::RightButton, {}, QPoint(6, 6));
  EXPECT_EQ(n.up, 1);
  EXPECT_FALSE(b.IsCaptured());
  // The left button's release finds nothing captured, but the click of the left press stands.
  QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(n.up, 1);
  EXPECT_EQ(n.click, 1);
}

// Light style drawn pressed shows a shadow at the top-left corner. Disabling clears every mouse
// state and redraws the corner raised, in highlight.
TEST(TransparentButtonMouse, DisablingClearsThePressedLook) {
  Scene scene;
  TTransparentButton& b = *scene.button;
  b.setFrameStyle(fsLight);
  enter(b);
  QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(pixel(scene.image(), 0, 0), rgbOf(clBtnShadow));
  b.setEnabled(false);
  EXPECT_FALSE(b.IsDrawnPressed());
  EXPECT_FALSE(b.IsCaptured());
  EXPECT_FALSE(b.IsTracking());
  EXPECT_FALSE(b.IsMouseInside());
  EXPECT_EQ(pixel(scene.image(), 0, 0), rgbOf(clBtnHighlight));
}

// After disabling and enabling again, a setDown latch comes back drawn pressed and tracking. A
// press made only by the mouse does not come back.
TEST(TransparentButtonMouse, EnablingAgainShowsTheLatchButNotAnEndedPress) {
  for (bool latched : {true, false}) {
    SCOPED_TRACE(latched ? "latched with Down" : "pressed by the mouse only");
    Scene scene;
    TTransparentButton& b = *scene.button;
    b.setFrameStyle(fsLight);
    if (latched) {
      b.setDown(true);
    } else {
      enter(b);
      QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(5, 5));
    }
    ASSERT_EQ(pixel(scene.image(), 0, 0), rgbOf(clBtnShadow));
    b.setEnabled(false);
    b.setEnabled(true);
    EXPECT_EQ(b.IsDrawnPressed(), latched);
    EXPECT_EQ(b.IsTracking(), latched);
    EXPECT_FALSE(b.IsCaptured());
    EXPECT_EQ(pixel(scene.image(), 0, 0), latched ? rgbOf(clBtnShadow) : rgbOf(clBtnHighlight));
  }
}

// Once the button is disabled, enter neither sets IsMouseInside nor raises OnMouseEnter, so each
// counter stays at 1.
TEST(TransparentButtonMouse, EnterAndExitOnlyWhenEnabled) {
  Scene scene;
  Counts n;
  n.attach(*scene.button);
  enter(*scene.button);
  EXPECT_TRUE(scene.button->IsMouseInside());
  leave(*scene.button);
  EXPECT_FALSE(scene.button->IsMouseInside());
  scene.button->setEnabled(false);
  enter(*scene.button);
  EXPECT_FALSE(scene.button->IsMouseInside());
  EXPECT_EQ(n.enter, 1);
  EXPECT_EQ(n.exit, 1);
}

// A movable button moves by the drag distance: (15, 12) - (5, 5) = (10, 7) added to (3, 4) gives
// (13, 11). After the release, a hover move leaves it where it is.
TEST(TransparentButtonMouse, MovableFollowsTheDrag) {
  Scene scene(20, 20);
  TTransparentButton& b = *scene.button;
  b.setMovable(true);
  b.move(3, 4);
  QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(5, 5));
  moveTo(b, QPoint(15, 12));
  EXPECT_EQ(b.pos(), QPoint(13, 11));
  QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(5, 5));
  moveTo(b, QPoint(9, 9), Qt::NoButton);
  EXPECT_EQ(b.pos(), QPoint(13, 11)) << "no longer tracking";
}

// DialogChar returns whether the key clicked the button. The letter after '&' matches in either
// case. "&&" is a literal ampersand with no accelerator, and a disabled button does not click.
TEST(TransparentButtonKeys, AcceleratorLetterClicks) {
  struct Case {
    const char* caption;
    QChar key;
    bool enabled;
    bool clicks;
  } cases[] = {
      {"&Record", 'r', true, true},  {"&Record", 'R', true, true},   {"Re&cord", 'c', true, true},
      {"&Record", 'x', true, false}, {"&Record", 'r', false, false}, {"A&&B", 'b', true, false},
      {"Record", 'r', true, false},
  };
  for (const Case& c : cases) {
    TTransparentButton b;
    int clicks = 0;
    b.OnClick = [&](QObject*) { ++clicks; };
    b.setCaption(c.caption);
    b.setEnabled(c.enabled);
    EXPECT_EQ(b.DialogChar(c.key), c.clicks) << c.caption << " " << c.key.toLatin1();
    EXPECT_EQ(clicks, c.clicks ? 1 : 0);
  }
}

// The accelerator as a user presses it: Alt and the letter, on the active window that holds
// the button.
TEST(TransparentButtonKeys, AcceleratorKeyOnTheWindowClicks) {
  struct Case {
    const char* caption;
    Qt::Key key;
    bool enabled;
    int clicks;
  } cases[] = {
      {"&Record", Qt::Key_R, true, 1}, {"Re&cord", Qt::Key_C, true, 1},
      {"&Record", Qt::Key_X, true, 0}, {"&Record", Qt::Key_R, false, 0},
      {"Record", Qt::Key_R, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    QWidget window;
    window.resize(120, 60);
    // The window owns the button, so each iteration's button is deleted with its window.
    auto* b = new TTransparentButton(&window);
    int clicks = 0;
    b->OnClick = [&](QObject*) { ++clicks; };
    b->setCaption(c.caption);
    b->setEnabled(c.enabled);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, c.key, Qt::AltModifier);
    EXPECT_EQ(clicks, c.clicks);
  }
}

// Deleting the menu sets the button's PopUpMenu back to null, so the button never holds a pointer
// to a destroyed menu.
TEST(TransparentButtonMenu, RemovedMenuClearsPopUpMenu) {
  TTransparentButton b;
  auto menu = std::make_unique<QMenu>();
  b.setPopUpMenu(menu.get());
  EXPECT_EQ(b.PopUpMenu(), menu.get());
  menu.reset();
  EXPECT_EQ(b.PopUpMenu(), nullptr);
}

// mousePress returns only after the menu has closed. The queued call therefore runs while the menu
// is showing, records where the menu opened and then closes it.
TEST(TransparentButtonMenu, MenuOpensBelowAndItsCloseReleasesTheButton) {
  Scene scene;
  Counts n;
  n.attach(*scene.button);
  QMenu menu;
  menu.addAction("Item");
  scene.button->setPopUpMenu(&menu);
  QPoint shownAt;
  QObject::connect(&menu, &QMenu::aboutToShow, [&] {
    QMetaObject::invokeMethod(
        &menu,
        [&] {
          shownAt = menu.pos();
          menu.close();
        },
        Qt::QueuedConnection);
  });
  QTest::mousePress(scene.button, Qt::LeftButton, {}, QPoint(5, 5));
  // The menu opens at the button's bottom-left corner in screen coordinates.
  EXPECT_EQ(shownAt, scene.button->mapToGlobal(QPoint(0, scene.button->height())));
  // The menu's close ran the release at once: nothing stays captured or pressed.
  EXPECT_EQ(n.up, 1);
  EXPECT_FALSE(scene.button->IsCaptured());
  EXPECT_FALSE(scene.button->IsDrawnPressed());
  QTest::mouseRelease(scene.button, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(n.up, 1);
  EXPECT_EQ(n.click, 0) << "the release that closed the menu belongs to the menu";
}

// Saves pictures of the hover, pressed and disabled looks of a three-cell button, then checks that
// a disabled one-cell glyph is drawn embossed with shadow pixels.
TEST(TransparentButtonPictures, SaveStates) {
  Scene scene(40, 40);
  TTransparentButton& b = *scene.button;
  b.setGlyph(glyphStrip({kRed, kBlue, kYellow}, 20));
  savePicture(scene.image(), "button-explorer-away-gray");
  enter(b);
  savePicture(scene.image(), "button-explorer-hover");
  QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(10, 10));
  savePicture(scene.image(), "button-explorer-pressed");
  QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(10, 10));
  b.setEnabled(false);
  savePicture(scene.image(), "button-disabled");
  TTransparentButton single(&scene.backdrop);
  single.setGlyph(glyphStrip({kRed}, 20));
  single.setEnabled(false);
  single.setGeometry(0, 0, 40, 40);
  // Hiding the first button leaves only the single-cell button in the 40 x 40 area copied from the
  // backdrop.
  b.hide();
  single.show();
  const QImage img = render(scene.backdrop).copy(0, 0, 40, 40);
  EXPECT_GT(countOf(img, rgbOf(clBtnShadow)), 0) << "embossed single-cell glyph";
  savePicture(img, "button-single-cell-disabled");
}

}  // namespace
}  // namespace controls::test
