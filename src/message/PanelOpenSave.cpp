// The panel's opening and saving of message files.
#include "app/vmailmain.h"

namespace app {

void TSKYVANE::TransparentButton_OpenClick(QObject*) {
  // Not built yet beyond its end: the open operation reads CommandLineFile when UseOpenDialog
  // is false and always ends by asking the dialog again next time.
  shell.UseOpenDialog = true;
}

void TSKYVANE::TransparentButton_SaveClick(QObject*) {}  // not built yet

}  // namespace app
