// The panel's methods for message files.
#include "app/vmailmain.h"

namespace app {

int TSKYVANE::LocateHeader(const QString& path) { return session.LocateHeader(path); }

}  // namespace app
