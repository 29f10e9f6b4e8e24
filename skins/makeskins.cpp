// Draws the panel's default pictures into a program folder: the splash picture
// Bmp/Splash_Dravik.bmp, the device dialog's picture Bmp/SelectDevice.bmp and the cursors
// Cursors/MYHAND.png and Cursors/MYDRAG.png. Usage: makeskins PROGRAM_FOLDER
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

bool drawSplash(const QString& path) {
  QImage image(400, 240, QImage::Format_RGB888);
  QPainter painter(&image);
  QLinearGradient sky(0, 0, 0, image.height());
  sky.setColorAt(0, QColor(20, 40, 90));
  sky.setColorAt(1, QColor(120, 160, 210));
  painter.fillRect(image.rect(), sky);
  painter.setPen(Qt::white);
  painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 22, QFont::Bold));
  painter.drawText(image.rect().adjusted(0, 0, 0, -40), Qt::AlignCenter, QStringLiteral("Corvana"));
  painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 12));
  painter.drawText(image.rect().adjusted(0, 60, 0, 0), Qt::AlignCenter, QStringLiteral("Video Panel"));
  painter.end();
  return image.save(path, "BMP");
}

// The device dialog's background; its size is the dialog's size. The text sits in the top band,
// the list and the OK button in the bottom one, a camera between them.
bool drawSelectDevice(const QString& path) {
  QImage image(390, 280, QImage::Format_RGB888);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient back(0, 0, 0, image.height());
  back.setColorAt(0, QColor(236, 241, 248));
  back.setColorAt(1, QColor(196, 210, 230));
  painter.fillRect(image.rect(), back);
  painter.setPen(QPen(QColor(120, 140, 175), 1));
  painter.drawLine(12, 72, image.width() - 12, 72);
  painter.drawLine(12, 148, image.width() - 12, 148);
  // A small webcam: round head with its lens on a stand.
  const QPointF centre(image.width() / 2.0, 104);
  painter.setPen(QPen(QColor(40, 50, 70), 2));
  painter.setBrush(QColor(70, 85, 110));
  painter.drawEllipse(centre, 26, 26);
  painter.setBrush(QColor(20, 25, 35));
  painter.drawEllipse(centre, 13, 13);
  painter.setBrush(QColor(90, 150, 220));
  painter.drawEllipse(centre + QPointF(-3, -3), 4, 4);
  painter.setBrush(QColor(70, 85, 110));
  painter.drawRect(QRectF(centre.x() - 3, centre.y() + 26, 6, 8));
  painter.drawRoundedRect(QRectF(centre.x() - 22, centre.y() + 33, 44, 5), 2, 2);
  painter.end();
  return image.save(path, "BMP");
}

// A cursor picture: white with a black outline on a transparent ground, its hot spot stored
// in the PNG text keys the loader reads.
bool saveCursor(const QString& path, const QPainterPath& outline, QPoint hotSpot) {
  QImage image(32, 32, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Qt::black, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::white);
  painter.drawPath(outline.simplified());
  painter.end();
  image.setText(QStringLiteral("HotSpotX"), QString::number(hotSpot.x()));
  image.setText(QStringLiteral("HotSpotY"), QString::number(hotSpot.y()));
  return image.save(path, "PNG");
}

// A hand pointing up with the index finger; the hot spot is the finger's tip.
bool drawHandCursor(const QString& path) {
  QPainterPath hand;
  hand.addRoundedRect(QRectF(10, 2, 5, 16), 2.5, 2.5);    // index finger
  hand.addRoundedRect(QRectF(15, 10, 4.5, 9), 2.2, 2.2);  // folded fingers
  hand.addRoundedRect(QRectF(19.5, 11, 4.5, 9), 2.2, 2.2);
  hand.addRoundedRect(QRectF(24, 12.5, 4, 8), 2, 2);
  hand.addRoundedRect(QRectF(5, 14, 9, 5), 2.5, 2.5);     // thumb
  hand.addRoundedRect(QRectF(8, 16, 20, 13), 5, 5);       // palm
  return saveCursor(path, hand, QPoint(12, 2));
}

// A closed hand holding on; the hot spot is the middle of the fist.
bool drawDragCursor(const QString& path) {
  QPainterPath fist;
  for (int i = 0; i < 4; ++i) fist.addRoundedRect(QRectF(8 + i * 4.5, 7, 4.5, 8), 2.2, 2.2);
  fist.addRoundedRect(QRectF(6, 11, 22, 16), 5, 5);
  fist.addRoundedRect(QRectF(3, 14, 8, 5), 2.5, 2.5);
  return saveCursor(path, fist, QPoint(16, 16));
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: makeskins PROGRAM_FOLDER\n");
    return 2;
  }
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  if (!folder.mkpath(QStringLiteral("Bmp")) || !folder.mkpath(QStringLiteral("Cursors")) ||
      !drawSplash(folder.filePath(QStringLiteral("Bmp/Splash_Dravik.bmp"))) ||
      !drawSelectDevice(folder.filePath(QStringLiteral("Bmp/SelectDevice.bmp"))) ||
      !drawHandCursor(folder.filePath(QStringLiteral("Cursors/MYHAND.png"))) ||
      !drawDragCursor(folder.filePath(QStringLiteral("Cursors/MYDRAG.png")))) {
    std::fprintf(stderr, "makeskins: cannot write the skin pictures into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
