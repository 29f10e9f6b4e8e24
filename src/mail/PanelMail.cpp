// The panel's mail dispatch.
#include "app/vmailmain.h"

namespace app {

void TSKYVANE::TransparentButton_SendMailClick(QObject*) {}  // not built yet

void TSKYVANE::_SMAPI_Done() {}  // not built yet

}  // namespace app
