// The panel's methods for message files.
#include "app/vmailmain.h"
#include "message/MakeReport.h"
#include "messagefile/MessageFormat.h"

namespace app {

int TSKYVANE::LocateHeader(const QString& path) {
  return messagefile::LocateHeader(path, message.HeaderOffset);
}

int TSKYVANE::Make(const QString& stub, const QString& videoDataFile, const QString& soundFile,
                   const QString& target, uint16_t width, uint16_t height) {
  const bool written = messagefile::MakeAndReport(this, stub, videoDataFile, soundFile, target,
                                                  width, height, message.HeaderOffset)
                           .ok();
  return written ? 1 : 0;
}

}  // namespace app
