// The panel's methods for message files.
#include "app/vmailmain.h"
#include "messagefile/MessageFormat.h"

namespace app {

int TSKYVANE::LocateHeader(const QString& path) {
  return messagefile::LocateHeader(path, message.HeaderOffset);
}

}  // namespace app
