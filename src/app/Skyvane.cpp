#include "app/Skyvane.h"

#include <QApplication>
#include <memory>

#include "app/CommandLine.h"
#include "app/splash.h"
#include "app/vmailmain.h"
#include "platform/SingleInstance.h"
#include "platform/UserInteraction.h"
#include "platform/WindowRegistry.h"

namespace app {
namespace {

QString programFolder() {
  QString folder = QCoreApplication::applicationDirPath();
  if (!folder.endsWith('/')) folder += '/';
  return folder;
}

// A second start: bring the running panel forward and give it the file named on our command
// line (an empty name when none was named), then end.
int HandOver(const StartArguments& arguments) {
  const platform::RemoteWindow panel = platform::FindWindow(QString::fromLatin1(kPanelClassName), {});
  if (!panel) return 0;
  platform::SetForegroundWindow(panel);
  if (platform::IsIconic(panel)) platform::ShowWindow(panel, platform::SW_RESTORE);

  const QByteArray name = arguments.file.value_or(QString()).toLocal8Bit();
  platform::CopyData record;
  record.dwData = 0;
  record.bytes.assign(name.begin(), name.end());
  record.bytes.push_back(0);
  platform::SendCopyData(panel, record);
  return 0;
}

}  // namespace

std::unique_ptr<TSKYVANE> StartFirstInstance(const StartArguments& arguments, const QString& folder) {
  std::unique_ptr<TSplashForm> splash;
  if (arguments.showSplash) {
    splash = std::make_unique<TSplashForm>();
    const platform::Status loaded = splash->LoadPicture(folder + QStringLiteral("Bmp/Splash_Dravik.bmp"));
    if (!loaded) {
      platform::userInteraction().messageBox(nullptr, loaded.error(), QString(),
                                             platform::MB_OK | platform::MB_ICONERROR);
      return nullptr;
    }
    splash->show();
    splash->repaint();
  }

  auto panel = std::make_unique<TSKYVANE>(folder);
  // Without a registration the panel still runs; a later start then cannot find it and runs
  // as well, as when no marker could be made.
  (void)platform::RegisterWindow(&panel->messageWindow(), QString::fromLatin1(kPanelClassName),
                                 QString::fromLatin1(kPanelTitle), panel.get());
  if (arguments.file) panel->OpenCommandLineFile(*arguments.file);
  panel->show();
  return panel;
}

int Skyvane(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QString());
  const StartArguments arguments = ParseStartArguments(QApplication::arguments());

  // Held until the process ends; when another live panel holds it, this start hands over.
  platform::SingleInstance marker(QString::fromLatin1(kPanelClassName));
  if (marker.alreadyExisted()) return HandOver(arguments);

  const std::unique_ptr<TSKYVANE> panel = StartFirstInstance(arguments, programFolder());
  if (!panel) return 0;
  return QApplication::exec();
}

}  // namespace app
