// The splash window shown while the panel starts: a borderless, centred picture.
#pragma once

#include <QLabel>
#include <QWidget>

#include "platform/Status.h"

namespace app {

class TSplashForm : public QWidget {
  Q_OBJECT
 public:
  explicit TSplashForm(QWidget* parent = nullptr);

  // Loads the picture and sizes the window to it; fails when the file cannot be read.
  platform::Status LoadPicture(const QString& path);

  QLabel* Image_Splash;
};

}  // namespace app
