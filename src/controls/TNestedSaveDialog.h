// The nested file dialog showing a save dialog; everything else is TNestedOpenDialog's.
#pragma once

#include "controls/TNestedOpenDialog.h"

namespace controls {

class TNestedSaveDialog : public TNestedOpenDialog {
  Q_OBJECT
 public:
  using TNestedOpenDialog::TNestedOpenDialog;

 protected:
  bool IsSaveDialog() const override { return true; }
};

}  // namespace controls
