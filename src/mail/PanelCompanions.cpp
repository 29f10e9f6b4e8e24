// The panel's buttons that hand over to a companion program of the suite: the Talwen button
// closes the panel and starts the card maker in its place.
#include "app/vmailmain.h"
#include "outside/Companions.h"
#include "platform/Files.h"
#include "platform/StringTable.h"
#include "platform/UserInteraction.h"

namespace app {

namespace {

constexpr int kIdsNoTalwen = 97;  // "Cannot find the Talwen executable file (Talwen.exe)."

}  // namespace

void TSKYVANE::TransparentButton_CardMakerClick(QObject*) {
  auto sayNoTalwen = [this] {
    platform::userInteraction().messageBox(this, platform::LoadStr(kIdsNoTalwen),
                                           platform::LoadStr(platform::IDS_CAPTION),
                                           platform::MB_OK);
  };
  // 1.
  const QString talwen =
      outside::CompanionPath(shell.ProgramFolder, QString::fromLatin1(outside::kTalwenProgram));
  if (talwen.isEmpty()) {
    sayNoTalwen();
    return;
  }
  // 2.
  const bool videoWasOn = transport.VideoOn;
  if (videoWasOn) TransparentButton_VideoClick(this);
  // 3.-4. The close may ask to save the recording first; cancelled, the panel stays as it was.
  TransparentButton_CloseClick(this);
  if (!shell.CloseAccepted) {
    if (videoWasOn && !transport.VideoOn) TransparentButton_VideoClick(this);
    return;
  }
  // 5. Started on its own (detached), so nothing here has to wait for it to come up.
  if (platform::StartProgram(talwen, {}, shell.ProgramFolder) <= 31) {
    sayNoTalwen();
    if (videoWasOn && !transport.VideoOn) TransparentButton_VideoClick(this);
  }
}

}  // namespace app
