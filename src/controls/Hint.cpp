#include "controls/Hint.h"

#include <QLabel>
#include <QWidget>

namespace controls {

void SetHint(QWidget* control, const QString& hint) {
  control->setToolTip(hint);
  control->setAccessibleDescription(hint);
  // Without a name of its own a label is named by its text, which follows every change.
  control->setAccessibleName(qobject_cast<QLabel*>(control) ? QString() : hint);
}

}  // namespace controls
