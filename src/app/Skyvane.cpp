#include "app/Skyvane.h"

#include <QApplication>
#include <memory>

#include <QFileInfo>

#include "app/CommandLine.h"
#include "app/QuitSignals.h"
#include "platform/Clock.h"
#include "app/splash.h"
#include "app/ControlPanel.h"
#include "app/vmailmain.h"
#include "mail/SetupMailDlg.h"
#include "message/AviCvtDlg.h"
#include "platform/SingleInstance.h"
#include "platform/UserInteraction.h"
#include "platform/WindowRegistry.h"

namespace app {
namespace {

// A second start: bring the running panel forward and give it the file named on our command
// line (an empty name when none was named), then end.
int HandOver(const StartArguments& arguments) {
  const platform::RemoteWindow panel =
      platform::FindWindow(QString::fromLatin1(kPanelClassName), {});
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

std::unique_ptr<TSKYVANE> StartFirstInstance(const StartArguments& arguments,
                                             const PanelSetup& setup) {
  const QString folder = QFileInfo(setup.programFile).absolutePath() + u'/';
  std::unique_ptr<TSplashForm> splash;
  if (arguments.showSplash) {
    splash = std::make_unique<TSplashForm>();
    const platform::Status loaded =
        splash->LoadPicture(folder + QStringLiteral("Bmp/Splash_Dravik.bmp"));
    if (!loaded) {
      platform::userInteraction().messageBox(nullptr, loaded.error(), QString(),
                                             platform::MB_OK | platform::MB_ICONERROR);
      return nullptr;
    }
    splash->show();
    splash->repaint();
  }

  // The splash owns the panel's message boxes until the panel's first show removes it.
  auto panel = std::make_unique<TSKYVANE>(setup);
  panel->setSplash(std::move(splash));
  panel->FormCreate(panel.get());
  // The dialogs kept for the whole run, in the order the panel's forms are made.
  if (!panel->AviDlg) panel->AviDlg = new TAviDlg(panel.get());
  panel->SetupMailForm = new TSetupMailForm(panel.get());
  // Without a registration the panel still runs; a later start then cannot find it and runs
  // as well, as when no marker could be made.
  (void)platform::RegisterWindow(&panel->messageWindow(), QString::fromLatin1(kPanelClassName),
                                 QString::fromLatin1(kPanelTitle), panel.get());
  panel->Controler = new TControler(*panel);  // the last form; hidden until the VGA layout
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

  // A kill, Ctrl+C or the end of the session closes the panel as its close button does. One
  // that comes while the panel is still being made ends any box open meanwhile; the panel is
  // then closed as soon as it stands.
  std::unique_ptr<TSKYVANE> panel;
  bool endRequested = false;
  QuitSignals endSignals([&] {
    endRequested = true;
    if (panel)
      panel->CloseWithoutQuestions();
    else
      QCoreApplication::exit(0);
  });
  panel = StartFirstInstance(
      arguments, PanelSetup(QCoreApplication::applicationFilePath(), platform::systemClock()));
  if (!panel) return 0;
  if (endRequested) {
    panel->CloseWithoutQuestions();
    return 0;
  }
  QApplication::exec();
  return 0;
}

}  // namespace app
