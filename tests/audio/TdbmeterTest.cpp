#include "audio/dbm/Tdbmeter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <functional>
#include <sstream>

#include "support/QtTestApplication.h"

namespace audio {
namespace {

const QRgb kWhite = qRgb(0xFF, 0xFF, 0xFF);
const QRgb kGray = qRgb(0x80, 0x80, 0x80);
const QRgb kSilver = qRgb(0xC0, 0xC0, 0xC0);
const QRgb kLime = qRgb(0x00, 0xFF, 0x00);
const QRgb kYellow = qRgb(0xFF, 0xFF, 0x00);
const QRgb kRed = qRgb(0xFF, 0x00, 0x00);

class TdbmeterTest : public ::testing::Test {
 protected:
  void SetUp() override { corvana::test::qtApp(); }

  // The panel's meter: 15 x 140, vertical, segment 1 at the bottom, 19 + 12 + 12 segments and
  // the three ranges of a 300-step output meter.
  static void makePanelMeter(Tdbmeter& m) {
    m.resize(15, 140);
    m.SetStyle(dsVertical);
    m.SetDirection(ddLeftUp);
    m.SetGreens(19);
    m.SetYellows(12);
    m.SetReds(12);
    m.SetGreenMax(100);
    m.SetYellowMax(100);
    m.SetRedMax(100);
  }

  // Where the first pixel differs, for a readable failure.
  static std::string firstDifference(const QImage& got, const QImage& want) {
    if (got.size() != want.size()) return "sizes differ";
    for (int y = 0; y < want.height(); ++y)
      for (int x = 0; x < want.width(); ++x)
        if (got.pixel(x, y) != want.pixel(x, y)) {
          std::ostringstream where;
          where << "(" << x << "," << y << ") got " << QColor(got.pixel(x, y)).name().toStdString()
                << " want " << QColor(want.pixel(x, y)).name().toStdString();
          return where.str();
        }
    return "";
  }
};

TEST_F(TdbmeterTest, StartsWithItsDefaults) {
  Tdbmeter m;
  EXPECT_EQ(m.width(), 80);
  EXPECT_EQ(m.height(), 17);
  EXPECT_EQ(m.BevelStyle(), bvLowered);
  EXPECT_EQ(m.BevelWidth(), 1);
  EXPECT_EQ(m.GreenColor().rgb(), kLime);
  EXPECT_EQ(m.Greens(), 3);
  EXPECT_EQ(m.GreenMax(), 50);
  EXPECT_EQ(m.GreenBack().rgb(), kGray);
  EXPECT_EQ(m.YellowColor().rgb(), kYellow);
  EXPECT_EQ(m.Yellows(), 2);
  EXPECT_EQ(m.YellowMax(), 25);
  EXPECT_EQ(m.YellowBack().rgb(), kGray);
  EXPECT_EQ(m.RedColor().rgb(), kRed);
  EXPECT_EQ(m.Reds(), 1);
  EXPECT_EQ(m.RedMax(), 25);
  EXPECT_EQ(m.RedBack().rgb(), kGray);
  EXPECT_FALSE(m.ShowJustOne());
  EXPECT_EQ(m.SepWidth(), 1);
  EXPECT_EQ(m.SepColor().rgb(), kSilver);
  EXPECT_EQ(m.Style(), dsHorizontal);
  EXPECT_EQ(m.Direction(), ddRightDown);
  EXPECT_EQ(m.Position(), 0);
}

struct LitCase {
  const char* what;
  int greens, greenMax, yellows, yellowMax, reds, redMax;
  int position;
  int lit;
};

TEST_F(TdbmeterTest, LitCountFollowsTheZones) {
  const LitCase cases[] = {
      // The panel's meter, 19 + 12 + 12 segments over three ranges of 100.
      {"nothing at 0", 19, 100, 12, 100, 12, 100, 0, 0},
      {"one green at 1", 19, 100, 12, 100, 12, 100, 1, 1},
      {"top of green", 19, 100, 12, 100, 12, 100, 100, 19},
      {"just above green: all greens and the first yellow", 19, 100, 12, 100, 12, 100, 101, 20},
      {"middle of yellow", 19, 100, 12, 100, 12, 100, 150, 25},
      {"just above yellow: first red", 19, 100, 12, 100, 12, 100, 201, 32},
      {"middle of red", 19, 100, 12, 100, 12, 100, 250, 37},
      {"at the sum", 19, 100, 12, 100, 12, 100, 300, 43},
      {"above the sum", 19, 100, 12, 100, 12, 100, 100000, 43},
      {"small negative level still lights one", 19, 100, 12, 100, 12, 100, -1, 1},
      // Halves go to the even neighbour: 4 segments over 8 levels is half a segment a level.
      {"0.5 rounds to 0, raised to 1", 4, 8, 2, 4, 1, 4, 1, 1},
      {"1.5 rounds to 2", 4, 8, 2, 4, 1, 4, 3, 2},
      {"2.5 rounds to 2", 4, 8, 2, 4, 1, 4, 5, 2},
      {"3.5 rounds to 4", 4, 8, 2, 4, 1, 4, 7, 4},
      {"yellow 0.5 rounds to 0, first yellow lit", 4, 8, 2, 4, 1, 4, 9, 5},
      {"yellow 1.5 rounds to 2", 4, 8, 2, 4, 1, 4, 11, 6},
      // Empty zones.
      {"no greens: green range ignored", 0, 8, 2, 4, 1, 4, 1, 1},
      {"no greens, no yellows: straight to red", 0, 8, 0, 4, 4, 8, 2, 1},
      {"no yellows above green: red zone", 4, 8, 0, 4, 4, 8, 10, 5},
      {"no reds in the red zone: everything", 4, 8, 2, 4, 0, 4, 13, 6},
      {"no greens with zero range below", 0, 0, 2, 4, 1, 4, 0, 0},
  };
  for (const LitCase& c : cases) {
    Tdbmeter m;
    m.SetGreens(c.greens);
    m.SetGreenMax(c.greenMax);
    m.SetYellows(c.yellows);
    m.SetYellowMax(c.yellowMax);
    m.SetReds(c.reds);
    m.SetRedMax(c.redMax);
    m.SetPosition(c.position);
    EXPECT_EQ(m.LitCount(), c.lit) << c.what;
  }
}

// The expected picture of the panel's meter, built row by row from its layout: segment i covers
// rows 140 - 3i and 141 - 3i, the row above it is a separator, columns 1..13 lie inside the
// bevel (gray top row and left column, white bottom row and right column).
QImage expectedPanelMeter(const std::function<bool(int segment)>& lit) {
  QImage want(15, 140, QImage::Format_RGB32);
  for (int y = 0; y < 140; ++y) {
    for (int x = 0; x < 15; ++x) {
      QRgb c = kSilver;
      const int fromBottom = 141 - y;  // 3i for the upper row of segment i, 3i + 1 for the lower
      if (x < 14 && fromBottom % 3 != 2 && fromBottom >= 3 && fromBottom <= 130) {
        const int i = fromBottom / 3;
        const bool on = lit(i);
        if (i > 31)
          c = on ? kRed : kGray;
        else if (i > 19)
          c = on ? kYellow : kGray;
        else
          c = on ? kLime : kGray;
      }
      if (y == 0 || x == 0) c = kGray;
      if (y == 139 || x == 14) c = kWhite;
      if (y == 0 && x == 14) c = kGray;
      want.setPixel(x, y, c);
    }
  }
  return want;
}

TEST_F(TdbmeterTest, PanelMeterMatchesPixelByPixel) {
  struct Case {
    int position;
    bool justOne;
    int lit;
  };
  const Case cases[] = {
      {0, false, 0},    {1, false, 1},   {101, false, 20}, {250, false, 37},
      {300, false, 43}, {150, true, 25}, {1, true, 1},
  };
  for (const Case& c : cases) {
    Tdbmeter m;
    makePanelMeter(m);
    m.SetShowJustOne(c.justOne);
    m.SetPosition(c.position);
    ASSERT_EQ(m.LitCount(), c.lit);
    const QImage want =
        expectedPanelMeter([&](int i) { return i <= c.lit && (!c.justOne || i == c.lit); });
    const QImage got = m.Compose().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(firstDifference(got, want), "") << "position " << c.position;
    // What reaches the screen is the composed image.
    const QImage shown = m.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(firstDifference(shown, want), "") << "shown at position " << c.position;
    if (c.position == 250 && !c.justOne) {
      const QString dir = QStringLiteral(CORVANA_BINARY_DIR "/tests/audio");
      QDir().mkpath(dir);
      got.scaled(150, 1400).save(dir + "/dbmeter-panel-250.png");
    }
  }
}

TEST_F(TdbmeterTest, HorizontalRightDownLaysSegmentsFromTheLeft) {
  Tdbmeter m;         // 80 x 17, 3 + 2 + 1 segments of 13 pixels
  m.SetPosition(60);  // greens full, nearest(2/25*10) = 1 yellow
  ASSERT_EQ(m.LitCount(), 4);
  const QImage& got = m.Compose();
  struct Probe {
    int x, y;
    QRgb colour;
  };
  const Probe probes[] = {
      {1, 8, kLime},    {11, 8, kLime},   {12, 8, kSilver}, {13, 8, kLime},  {38, 8, kSilver},
      {39, 8, kYellow}, {50, 8, kYellow}, {52, 8, kGray},   {65, 8, kGray},  {70, 8, kGray},
      {77, 8, kSilver}, {78, 8, kSilver}, {5, 15, kLime},   {5, 16, kWhite}, {79, 8, kWhite},
      {5, 0, kGray},    {0, 8, kGray},    {79, 0, kGray},   {0, 16, kWhite},
  };
  for (const Probe& p : probes)
    EXPECT_EQ(QColor(got.pixel(p.x, p.y)).name(), QColor(p.colour).name())
        << "at " << p.x << "," << p.y;
}

TEST_F(TdbmeterTest, HorizontalLeftUpStartsAtTheRight) {
  Tdbmeter m;
  m.SetDirection(ddLeftUp);
  m.SetPosition(1);  // one green segment, at the right end
  const QImage& got = m.Compose();
  // Mirrored, segment i spans columns 79 - 13i .. 78 - 13(i - 1) and its separator lies on the
  // left of it: segment 1 shows on 67..78, the separator on 66, segment 6 on 2..13.
  const struct {
    int x;
    QRgb colour;
  } probes[] = {{78, kLime}, {67, kLime}, {66, kSilver}, {65, kGray}, {2, kGray}, {1, kSilver}};
  for (const auto& p : probes)
    EXPECT_EQ(QColor(got.pixel(p.x, 8)).name(), QColor(p.colour).name()) << "column " << p.x;
}

TEST_F(TdbmeterTest, SegmentsTooShortDrawOnlyBackgroundAndBevel) {
  for (int sep : {1, 2}) {
    Tdbmeter m;
    m.SetGreens(40);  // 80 div 43 = 1 pixel a segment
    m.SetSepWidth(sep);
    m.SetPosition(1000);
    const QImage& got = m.Compose();
    for (int y = 1; y < 16; ++y)
      for (int x = 1; x < 79; ++x) ASSERT_EQ(got.pixel(x, y), kSilver) << x << "," << y;
    EXPECT_EQ(got.pixel(0, 5), kGray);
    EXPECT_EQ(got.pixel(79, 5), kWhite);
  }
  // A segment one pixel longer than the separator is drawn.
  Tdbmeter m;
  m.SetGreens(37);  // 80 div 40 = 2
  m.SetPosition(1000);
  EXPECT_EQ(m.Compose().pixel(2, 8), kLime);
}

TEST_F(TdbmeterTest, BevelWidthAndStyle) {
  Tdbmeter m;  // 80 x 17: a third of the height is 5
  m.SetBevelWidth(0);
  EXPECT_EQ(m.BevelWidth(), 1);
  m.SetBevelWidth(5);
  EXPECT_EQ(m.BevelWidth(), 5);
  m.SetBevelWidth(6);
  EXPECT_EQ(m.BevelWidth(), 1);

  m.SetBevelWidth(3);
  m.SetBevelStyle(bvRaised);
  const QImage& raised = m.Compose();
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(raised.pixel(40, 16 - k), kGray) << k;  // bottom: first colour, gray when raised
    EXPECT_EQ(raised.pixel(79 - k, 8), kGray) << k;
    EXPECT_EQ(raised.pixel(40, k), kWhite) << k;  // top: second colour
    EXPECT_EQ(raised.pixel(k, 8), kWhite) << k;
  }
  EXPECT_NE(raised.pixel(40, 3), kWhite);
  // The left edge stops b rows above the bottom, where the bottom lines run.
  EXPECT_EQ(raised.pixel(0, 13), kWhite);
  EXPECT_EQ(raised.pixel(0, 14), kGray);
  EXPECT_EQ(raised.pixel(79, 0), kWhite);

  // A control shrunk after the width was set draws a one-pixel bevel.
  m.resize(80, 8);
  const QImage& small = m.Compose();
  EXPECT_EQ(small.pixel(40, 0), kWhite);
  EXPECT_EQ(small.pixel(40, 1), kGray);  // an unlit segment, not a second bevel row
  EXPECT_EQ(small.pixel(1, 4), kGray);
  EXPECT_EQ(small.pixel(78, 4), kSilver);  // left over after six segments of 13
  EXPECT_EQ(small.pixel(79, 4), kGray);

  m.SetBevelStyle(bvNone);
  const QImage& none = m.Compose();
  EXPECT_EQ(none.pixel(40, 7), kSilver);  // below the segments, where the bevel would be
  EXPECT_EQ(none.pixel(79, 3), kSilver);
}

// The meter on a shown window, read back from what was last put on the screen (reading paints
// nothing, unlike grab() or Compose()): each setter's change must have been painted.
TEST_F(TdbmeterTest, SettersRepaintTheShownMeter) {
  struct Case {
    const char* what;
    std::function<void(Tdbmeter&)> set;
    QPoint at;
    QRgb want;
  } cases[] = {
      // In this order, from a meter with nothing lit: six segments of 13 pixels, red the last.
      {"red back",
       [](Tdbmeter& m) { m.SetRedBack(QColor(0x40, 0, 0)); },
       {70, 8},
       qRgb(0x40, 0, 0)},
      {"position", [](Tdbmeter& m) { m.SetPosition(100); }, {1, 8}, kLime},
      {"green colour",
       [](Tdbmeter& m) { m.SetGreenColor(QColor(0x12, 0x34, 0x56)); },
       {1, 8},
       qRgb(0x12, 0x34, 0x56)},
      {"separator colour",
       [](Tdbmeter& m) { m.SetSepColor(QColor(0, 0, 0x40)); },
       {12, 8},
       qRgb(0, 0, 0x40)},
      {"show just one", [](Tdbmeter& m) { m.SetShowJustOne(true); }, {1, 8}, kGray},
      {"direction", [](Tdbmeter& m) { m.SetDirection(ddLeftUp); }, {5, 8}, kRed},
      {"bevel", [](Tdbmeter& m) { m.SetBevelStyle(bvRaised); }, {40, 0}, kWhite},
  };
  Tdbmeter m;
  m.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&m));
  const auto onScreen = [&m] {
    return m.screen()->grabWindow(m.winId()).toImage().convertToFormat(QImage::Format_RGB32);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(onScreen().pixel(c.at), c.want) << "already so before the change";
    c.set(m);
    QApplication::processEvents();
    EXPECT_EQ(onScreen().pixel(c.at), c.want);
  }
}

}  // namespace
}  // namespace audio
