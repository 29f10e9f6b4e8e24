// Draws the panel's default skin pictures into a program folder: for now the splash picture
// Bmp/Splash_Dravik.bmp. Usage: makeskins PROGRAM_FOLDER
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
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

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: makeskins PROGRAM_FOLDER\n");
    return 2;
  }
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  if (!folder.mkpath(QStringLiteral("Bmp")) ||
      !drawSplash(folder.filePath(QStringLiteral("Bmp/Splash_Dravik.bmp")))) {
    std::fprintf(stderr, "makeskins: cannot write the skin pictures into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
