/*
 * Keeps a process-wide table of dialog templates keyed by upper-cased name and turns a template
 * into a live widget. RegisterDialogTemplate and FindDialogTemplate share that table, so a lookup
 * matches a registered name whatever its case. BuildTemplateWindow converts each control's
 * dialog-unit rectangle to pixels through the template font, moves everything up by the bottom of
 * the standard controls' area, and tags each control with its identifier. FindTemplateControl
 * later finds a control by that tag among the window's direct children.
 */
#include "controls/TDialogTemplate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <map>

namespace controls {
namespace {

// A function-local static, so the table is created on first use and needs no particular order of
// static initialization.
std::map<QString, TDialogTemplate>& templateTable() {
  static std::map<QString, TDialogTemplate> table;
  return table;
}

}  // namespace

void RegisterDialogTemplate(const TDialogTemplate& dialogTemplate) {
  // Assigning through operator[] replaces a template whose name differs only in case, so
  // registering "Extra" after "EXTRA" replaces it.
  templateTable()[dialogTemplate.name.toUpper()] = dialogTemplate;
}

std::optional<TDialogTemplate> FindDialogTemplate(const QString& name) {
  const auto it = templateTable().find(name.toUpper());
  if (it == templateTable().end()) return std::nullopt;
  // The optional holds its own copy, so a later registration under the same name does not change a
  // template already returned.
  return it->second;
}

QWidget* BuildTemplateWindow(const TDialogTemplate& t, QWidget* parent) {
  auto* window = new QWidget(parent);
  window->setObjectName(t.name);
  QFont font(t.fontFamily);
  font.setPointSize(t.fontPointSize);
  window->setFont(font);
  const QFontMetrics metrics(font);
  // The average width of the 52 letters, rounded, as dialog units have always been measured.
  const int letters = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // Rounds the average of the 52 letters: a total width of 338 pixels gives 338/26 = 13, then
  // (13+1)/2 = 7. The clamp keeps the unit at least 1 for a degenerate font.
  const int baseX = std::max(1, (letters / 26 + 1) / 2);
  const int baseY = std::max(1, metrics.height());
  auto toPixels = [&](const QRect& du) {
    // Four horizontal units per base width and eight vertical units per line height, each
    // truncated separately. With baseX 7 and baseY 16, a rect at (8, 16) of 40×12 units becomes
    // (14, 32) of 70×24 pixels.
    return QRect(du.x() * baseX / 4, du.y() * baseY / 8, du.width() * baseX / 4,
                 du.height() * baseY / 8);
  };

  int areaBottom = 0;  // pixels
  for (const TemplateControl& c : t.controls)
    if (c.id == kStandardControlsArea) areaBottom = toPixels(c.rect).bottom() + 1;

  QLabel* pendingBuddy = nullptr;  // a label with an accelerator focuses the control after it
  for (const TemplateControl& c : t.controls) {
    QWidget* control = nullptr;
    switch (c.kind) {
      case TemplateControlKind::Static:
        control = new QLabel(c.text, window);
        break;
      case TemplateControlKind::CheckBox:
        control = new QCheckBox(c.text, window);
        break;
      case TemplateControlKind::DropDownCombo: {
        auto* combo = new QComboBox(window);
        combo->setEditable(true);
        control = combo;
        break;
      }
      case TemplateControlKind::Button:
        control = new QPushButton(c.text, window);
        break;
      case TemplateControlKind::Edit:
        control = new QLineEdit(c.text, window);
        break;
    }
    control->setProperty("controlId", c.id);
    control->setObjectName(QStringLiteral("ctl%1").arg(c.id));
    // The shift puts the area control's bottom edge at y −1, so the band's first pixel row is 0.
    QRect place = toPixels(c.rect).translated(0, -areaBottom);
    // A combo's height comes from its own size hint rather than from the template.
    if (c.kind == TemplateControlKind::DropDownCombo) place.setHeight(control->sizeHint().height());
    // Text is never cut off: a label or check box is at least as wide as its text needs.
    if (c.kind == TemplateControlKind::Static || c.kind == TemplateControlKind::CheckBox)
      place.setWidth(std::max(place.width(), control->sizeHint().width()));
    control->setGeometry(place);
    // Only a non-label control takes the pending buddy, so a label followed by more labels waits
    // for the next real control.
    if (pendingBuddy && c.kind != TemplateControlKind::Static) {
      pendingBuddy->setBuddy(control);
      pendingBuddy = nullptr;
    }
    // Any label whose text has '&' becomes pending, replacing an earlier one that was never
    // matched.
    if (auto* label = qobject_cast<QLabel*>(control); label && c.text.contains('&'))
      pendingBuddy = label;
    // The area control is created and placed but always hidden, so its geometry can still be read
    // later.
    control->setVisible(c.visible && c.id != kStandardControlsArea);
  }
  const QRect whole = toPixels(QRect(QPoint(0, 0), t.size));
  // The height is the template's height minus the area above the band, never below zero.
  window->setMinimumSize(whole.width(), std::max(0, whole.height() - areaBottom));
  window->resize(window->minimumSize());
  return window;
}

QWidget* FindTemplateControl(QWidget* templateWindow, int id) {
  if (!templateWindow) return nullptr;
  // Only direct children are searched, which is where BuildTemplateWindow puts every control. The
  // first child carrying the id wins.
  for (QWidget* child : templateWindow->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    const QVariant value = child->property("controlId");
    if (value.isValid() && value.toInt() == id) return child;
  }
  return nullptr;
}

}  // namespace controls
