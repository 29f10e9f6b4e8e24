// Times building a window region from a skin-like mask (a 1000 x 750 rounded outline with holes)
// with the window shaper, against Qt's own conversion of the same mask through a one-bit bitmap,
// and prints the ratio (ours / Qt's; below 1 is faster).
#include <QBitmap>
#include <QGuiApplication>
#include <QPainter>
#include <QRegion>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "controls/TControlShaper.h"

namespace {

QImage skinMask() {
  QImage mask(1000, 750, QImage::Format_RGB32);
  mask.fill(Qt::magenta);
  QPainter p(&mask);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawRoundedRect(20, 20, 960, 710, 120, 120);
  p.drawEllipse(850, 0, 150, 150);
  p.setBrush(Qt::magenta);
  for (int i = 0; i < 6; ++i) p.drawEllipse(100 + i * 130, 600, 60, 60);
  return mask;
}

template <typename F>
double bestSeconds(int runs, F f) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    f();
    best = std::min(
        best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");  // no display needed
  QGuiApplication app(argc, argv);
  const QImage mask = skinMask();
  int ourRects = 0;
  int qtRects = 0;
  const double ours = bestSeconds(
      runs, [&] { ourRects = controls::TControlShaper::RegionFromMask(mask).rectCount(); });
  const double qt = bestSeconds(runs, [&] {
    const QRgb outside = mask.pixel(0, 0);
    qtRects =
        QRegion(QBitmap::fromImage(mask.createMaskFromColor(outside, Qt::MaskInColor))).rectCount();
  });
  std::printf(
      "shape region 1000x750: ours %.3f ms (%d rects), Qt bitmap region %.3f ms (%d rects)\n",
      ours * 1e3, ourRects, qt * 1e3, qtRects);
  std::printf("ratio ours/Qt: %.2f\n", ours / qt);
  return 0;
}
