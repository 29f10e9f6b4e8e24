// What a control's hint is to the user: its tooltip, and what assistive technology says about
// the control. The hint is the control's accessible description; a control that does something
// is also named by it, while one that shows a value (a label: the time, the frame rate, a file
// name) is named by what it shows. No control is named or described by its object name.
#pragma once

#include <QString>

class QWidget;

namespace controls {

void SetHint(QWidget* control, const QString& hint);

}  // namespace controls
