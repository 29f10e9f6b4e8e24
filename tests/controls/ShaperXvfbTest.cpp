// Shapes a real top-level window on an X server (run under xvfb-run): the screen shows the
// window's colour inside the mask and the root window through the mask's hole and corners.
#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include "RenderHelpers.h"
#include "controls/TControlShaper.h"

namespace controls::test {
namespace {

class Painted : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(255, 0, 0)); }
};

TEST(ControlShaperOnX11, WindowTakesTheMasksOutline) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X server (xvfb-run)";
  // Mask 120 x 90: outside black; inside white with a 30 x 20 hole at (50, 35); the top-left
  // 10 x 10 corner is cut away as well.
  QImage mask(120, 90, QImage::Format_RGB32);
  mask.fill(Qt::white);
  {
    QPainter p(&mask);
    p.fillRect(0, 0, 10, 10, Qt::black);
    p.fillRect(50, 35, 30, 20, Qt::black);
  }
  Painted window;
  window.setWindowFlags(Qt::FramelessWindowHint);
  TControlShaper shaper;
  shaper.Mask().setImage(mask);
  shaper.setControlHandle(&window);
  shaper.setShapeActive(true);
  window.setGeometry(40, 30, shaper.MaskWidth(), shaper.MaskHeight());
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.repaint();
  QGuiApplication::sync();
  QCoreApplication::processEvents();

  const QPoint origin = window.geometry().topLeft();
  const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(
      QImage::Format_RGB32);
  const QRgb red = 0xFFFF0000;
  struct Probe {
    QPoint at;
    bool inside;
  } probes[] = {
      {{20, 20}, true},  {{110, 80}, true}, {{45, 40}, true},  {{85, 60}, true}, {{60, 30}, true},
      {{60, 45}, false}, {{51, 36}, false}, {{78, 53}, false}, {{3, 3}, false},  {{9, 9}, false},
  };
  for (const Probe& probe : probes) {
    const QPoint at = origin + probe.at;
    EXPECT_EQ(pixel(screen, at.x(), at.y()) == red, probe.inside)
        << probe.at.x() << "," << probe.at.y();
  }
  savePicture(screen.copy(QRect(origin - QPoint(20, 20), window.size() + QSize(40, 40))),
              "shaper-x11-window", 3);
}

}  // namespace
}  // namespace controls::test
