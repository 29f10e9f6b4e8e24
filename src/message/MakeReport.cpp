/*
 * Shows the warning box a failed message assembly asks for, and runs MakeMessage so that such a
 * box appears before the result reaches the caller.
 */
#include "message/MakeReport.h"

#include "platform/StringTable.h"
#include "platform/UserInteraction.h"

namespace messagefile {

void ReportMakeFailure(QWidget* owner, const MakeFailure& failure) {
  if (failure.showBox) {
    QString text = failure.boxStringId != 0 ? platform::LoadStr(failure.boxStringId) : failure.text;
    // An empty string-table entry falls back to built-in text: the disk-full text for the
    // disk-full id, or otherwise the assembler's own text.
    if (text.isEmpty())
      text = failure.boxStringId == kStringDiskFull ? QString(kTextDiskFull) : failure.text;
    platform::userInteraction().messageBox(owner, text, platform::LoadStr(platform::IDS_CAPTION),
                                           platform::MB_OK | platform::MB_ICONWARNING);
  }
}

MakeResult MakeAndReport(QWidget* owner, const QString& stub, const QString& videoDataFile,
                         const QString& soundFile, const QString& target, uint16_t width,
                         uint16_t height, int& headerOffset) {
  MakeResult result =
      MakeMessage(stub, videoDataFile, soundFile, target, width, height, headerOffset);
  ReportMakeFailure(owner, result.error());
  return result;
}

}  // namespace messagefile
