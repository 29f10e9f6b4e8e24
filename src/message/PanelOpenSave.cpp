// The panel's opening and saving of message files.
#include "app/vmailmain.h"
#include "platform/StringTable.h"
#include "platform/UserInteraction.h"

namespace app {

void TSKYVANE::TransparentButton_OpenClick(QObject*) {
  // Not built yet beyond its end: the open operation reads CommandLineFile when UseOpenDialog
  // is false and always ends by asking the dialog again next time.
  shell.UseOpenDialog = true;
}

void TSKYVANE::TransparentButton_SaveClick(QObject*) {}  // not built yet

void TSKYVANE::OpenMessageFile() {}  // not built yet

bool TSKYVANE::LoadSelfExecutable(int) { return false; }  // not built yet

bool TSKYVANE::CheckMediaDetails(const QString&, std::array<uint8_t, 96>&) { return false; }  // not built yet

void TSKYVANE::SaveRecording(const QString& target) {
  // Only the fixed target after a compressed recording is built yet; the dialogs are not.
  if (!target.isEmpty() && message.MessageKind == 1) {
    if (AssembleMessage(target)) message.SavedFile = target;
  }
}

bool TSKYVANE::ConvertAviFile(const QString&, const QString&) { return false; }  // not built yet

bool TSKYVANE::AssembleMessage(const QString& target) {
  const QSize size = FrameSizeOfLayout();
  const int written = Make(shell.ProgramFolder + QStringLiteral("_VExtract.exe"), recording.VideoDataFile,
                           message.SoundFile, target, static_cast<uint16_t>(size.width()),
                           static_cast<uint16_t>(size.height()));
  return written != 0;
}

}  // namespace app
