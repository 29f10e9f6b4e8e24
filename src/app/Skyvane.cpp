#include "app/Skyvane.h"

#include <QApplication>
#include <QDir>
#include <memory>

#include "app/CommandLine.h"
#include "app/splash.h"
#include "app/vmailmain.h"
#include "platform/StringTable.h"
#include "platform/UserInteraction.h"

namespace app {
namespace {

QString programFolder() {
  QString folder = QCoreApplication::applicationDirPath();
  if (!folder.endsWith('/')) folder += '/';
  return folder;
}

}  // namespace

int Skyvane(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QString());
  const StartArguments arguments = ParseStartArguments(QApplication::arguments());
  const QString folder = programFolder();

  std::unique_ptr<TSplashForm> splash;
  if (arguments.showSplash) {
    splash = std::make_unique<TSplashForm>();
    const platform::Status loaded =
        splash->LoadPicture(folder + QStringLiteral("Bmp/Splash_Dravik.bmp"));
    if (!loaded) {
      platform::userInteraction().messageBox(nullptr, loaded.error(), QString(),
                                             platform::MB_OK | platform::MB_ICONERROR);
      return 0;
    }
    splash->show();
    splash->repaint();
  }

  TSKYVANE panel(folder);
  if (arguments.file) panel.OpenCommandLineFile(*arguments.file);
  panel.show();
  splash.reset();
  return QApplication::exec();
}

}  // namespace app
