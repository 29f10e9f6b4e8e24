// The panel's methods for message files.
#include "app/vmailmain.h"
#include "message/MakeReport.h"

namespace app {

int TSKYVANE::LocateHeader(const QString& path) { return session.LocateHeader(path); }

void TSKYVANE::ReportMakeFailure(const messagefile::MakeFailure& failure) {
  messagefile::ReportMakeFailure(this, failure);
}

}  // namespace app
