#include "controls/TDropDownList.h"

namespace controls {

void TDropDownList::showPopup() {
  if (OnDropDown) OnDropDown(this);
  // Refilled to nothing (the last camera pulled out): there is no list to open.
  if (count() > 0) QComboBox::showPopup();
}

}  // namespace controls
