// A dialog template of the program's own: controls with identifiers, texts and places in dialog
// units, nested below the standard controls of a file dialog. Templates are found by name in the
// program's template table, which the program fills at start-up (as it would ship them as
// resources).
#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

namespace controls {

enum class TemplateControlKind { Static, CheckBox, DropDownCombo, Button, Edit };

struct TemplateControl {
  TemplateControlKind kind = TemplateControlKind::Static;
  int id = 0;    // identifier, 16 bits
  QString text;  // '&' marks the accelerator letter
  QRect rect;    // dialog units
  bool visible = true;
};

struct TDialogTemplate {
  QString name;
  QSize size;  // dialog units
  QString fontFamily = "Sans Serif";
  int fontPointSize = 9;
  std::vector<TemplateControl> controls;
};

// The identifier of the control that stands for the file dialog's standard controls.
inline constexpr int kStandardControlsArea = 1119;

// Adds (or replaces) a template of the program's template table.
void RegisterDialogTemplate(const TDialogTemplate& dialogTemplate);
std::optional<TDialogTemplate> FindDialogTemplate(const QString& name);

// Makes the template window: a widget holding the template's controls, each carrying its
// identifier (property "controlId"). Dialog units become pixels by the template font (x: average
// character width / 4, y: line height / 8). Everything is moved up by the bottom of the standard
// controls' area (when the template has one), so the window is the band below that area; the
// area's own control stays hidden at its place above the band.
QWidget* BuildTemplateWindow(const TDialogTemplate& dialogTemplate, QWidget* parent);

// A control of a template window by its identifier; nullptr when there is none.
QWidget* FindTemplateControl(QWidget* templateWindow, int id);

}  // namespace controls
