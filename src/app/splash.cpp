/*
 * A borderless splash window on a light grey background that shows one picture from a file, sized
 * to that picture and centred on the primary screen.
 */
#include "app/splash.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

namespace app {

TSplashForm::TSplashForm(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), Image_Splash(new QLabel(this)) {
  // Autofill is what makes the grey Window colour set below actually get painted.
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
  setPalette(p);
  Image_Splash->move(0, 0);
  Image_Splash->setCursor(Qt::WaitCursor);
}

platform::Status TSplashForm::LoadPicture(const QString& path) {
  QPixmap picture;
  if (!picture.load(path))
    return platform::Status::failure(QStringLiteral("Cannot load the picture %1.").arg(path));
  Image_Splash->setPixmap(picture);
  Image_Splash->resize(picture.size());
  resize(picture.size());
  // With no primary screen the window keeps its position.
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->geometry().center() - rect().center());
  return platform::Status::success();
}

}  // namespace app
