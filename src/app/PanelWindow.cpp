// The panel's handlers for the window as a whole: the title button, help and the choice of a
// capture device at the first show.
#include <QDesktopServices>
#include <QFile>
#include <QTextBrowser>
#include <QUrl>

#include "app/SelectDevice.h"
#include "app/splash.h"
#include "app/vmailmain.h"
#include "capture/DeviceChoice.h"
#include "platform/StringTable.h"
#include "platform/UserInteraction.h"

namespace app {

void TSKYVANE::TransparentButton_PinTitleClick(QObject*) {
  QDesktopServices::openUrl(QUrl(QString::fromLatin1(kMakerWebSite)));
}

void TSKYVANE::TransparentButton_PinTitleMouseEnter(QObject*) {}

void TSKYVANE::TransparentButton_HelpClick(QObject*) {
  const QString path = shell.ProgramFolder + QStringLiteral("Skyvane.hlp");
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    platform::userInteraction().messageBox(
        this, QStringLiteral("Cannot open the help file %1.").arg(path),
        platform::LoadStr(platform::IDS_CAPTION), platform::MB_OK | platform::MB_ICONWARNING);
    return;
  }
  if (!helpWindow_) {
    helpWindow_ = new QTextBrowser(this);
    helpWindow_->setWindowFlags(Qt::Window);
    helpWindow_->setObjectName(QStringLiteral("HelpWindow"));
    helpWindow_->setWindowTitle(platform::LoadStr(3));
    helpWindow_->setOpenExternalLinks(true);
    helpWindow_->resize(520, 420);
  }
  helpWindow_->setHtml(QString::fromUtf8(file.readAll()));
  helpWindow_->show();
  helpWindow_->raise();
}

void TSKYVANE::ChooseDevice(const capture::DeviceList& installed) {
  if (!capture::NeedsDeviceChoice(installed, shell.DeviceId, shell.DeviceName)) return;
  if (splash_ && splash_->isVisible()) splash_->hide();
  // A stored camera that is gone is named once, before the others are offered.
  if (!shell.DeviceName.isEmpty() || !shell.DeviceId.isEmpty())
    platform::userInteraction().messageBox(
        this,
        capture::MissingCameraText(shell.DeviceName.isEmpty() ? shell.DeviceId : shell.DeviceName),
        platform::LoadStr(platform::IDS_CAPTION), platform::MB_OK | platform::MB_ICONWARNING);
  TForm_SelectDevice dialog(capture::DeviceNames(installed),
                            TForm_SelectDevice::LoadPicture(shell.ProgramFolder), this);
  platform::userInteraction().runModal(dialog);
  // Escape leaves no camera chosen: live video takes the first that opens, and as none of
  // several was chosen, the next start asks again.
  shell.DeviceName = dialog.chosenName();
  const int chosen = capture::FindDevice(installed, QString(), shell.DeviceName);
  shell.DeviceId = chosen >= 0 ? installed[static_cast<std::size_t>(chosen)].id : QString();
}

}  // namespace app
