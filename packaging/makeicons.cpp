// makeicons FOLDER ID: draws the panel's window icon into an icon theme folder (FOLDER/hicolor):
// a picture per size the desktops ask for, and a scalable vector drawing.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include <cstdio>

#include "app/SkinArt.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: makeicons FOLDER ID\n");
    return 2;
  }
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  const QString name = QString::fromLocal8Bit(argv[2]);
  for (int side : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const QString size = QStringLiteral("%1x%1").arg(side);
    const QString place = QStringLiteral("hicolor/%1/apps").arg(size);
    if (!folder.mkpath(place) ||
        !skinart::WindowIconPicture(side).save(
            folder.filePath(place + u'/' + name + QStringLiteral(".png")), "PNG")) {
      std::fprintf(stderr, "makeicons: cannot write the %s icon into %s\n", qPrintable(size),
                   argv[1]);
      return 1;
    }
  }
  // The scalable icon: the same drawing, at the 256 px size the pictures have at most.
  const QString scalable = QStringLiteral("hicolor/scalable/apps");
  if (!folder.mkpath(scalable)) return 1;
  QSvgGenerator svg;
  svg.setFileName(folder.filePath(scalable + u'/' + name + QStringLiteral(".svg")));
  svg.setSize(QSize(256, 256));
  svg.setViewBox(QRect(0, 0, 256, 256));
  svg.setTitle(QStringLiteral("Corvana Video Panel"));
  {
    QPainter painter;
    if (!painter.begin(&svg)) {
      std::fprintf(stderr, "makeicons: cannot write the scalable icon into %s\n", argv[1]);
      return 1;
    }
    skinart::DrawWindowIcon(painter, 256);
  }
  return 0;
}
