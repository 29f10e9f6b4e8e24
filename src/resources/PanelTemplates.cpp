/*
 * Builds the template of the save dialog's extra band for messages as a value, and hands it to the
 * program's template table.
 */
#include "resources/PanelTemplates.h"

namespace resources {

controls::TDialogTemplate SaveExeTemplate() {
  using controls::TemplateControlKind;
  controls::TDialogTemplate t;
  t.name = QString::fromLatin1(kSaveExeTemplate);
  t.size = QSize(215, 99);
  t.fontFamily = QStringLiteral("MS Sans Serif");
  t.fontPointSize = 9;
  // The placeholder fills rows 0 to 74. The album controls share one row just below it, from about
  // y 80, in the 99-unit-high dialog.
  t.controls = {
      // Stands for the dialog's standard controls; never shown.
      {TemplateControlKind::Static, controls::kStandardControlsArea, QStringLiteral("Static"),
       QRect(0, 0, 215, 74), false},
      {TemplateControlKind::CheckBox, 1005, QStringLiteral(" Save to albu&m "),
       QRect(10, 81, 65, 9), true},
      {TemplateControlKind::Static, 1008, QStringLiteral("&Album"), QRect(96, 81, 28, 10), true},
      {TemplateControlKind::DropDownCombo, 1007, QString(), QRect(127, 80, 78, 79), true},
  };
  return t;
}

void RegisterPanelTemplates() { controls::RegisterDialogTemplate(SaveExeTemplate()); }

}  // namespace resources
