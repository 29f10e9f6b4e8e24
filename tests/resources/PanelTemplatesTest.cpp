// The save template the panel ships, nested into a real run of the save dialog: the band below
// the standard controls with the album check box, its label and the album list.
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <cstdlib>
#include <gtest/gtest.h>

#include "controls/TDialogTemplate.h"
#include "controls/TNestedSaveDialog.h"
#include "platform/ScriptedInteraction.h"
#include "resources/PanelTemplates.h"

namespace {

TEST(PanelTemplates, SaveExeTemplateIsNestedIntoTheSaveDialog) {
  platform::ScriptedInteraction user;
  user.install();
  resources::RegisterPanelTemplates();

  controls::TNestedSaveDialog dialog;
  dialog.TemplateName = "SAVE_EXE_TEMPLATE";
  bool seen = false;
  user.answerModal(QDialog::Rejected, [&](QDialog& d) {
    seen = true;
    QWidget* band = dialog.TemplateWindow();
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->parentWidget(), &d);
    auto* album = qobject_cast<QCheckBox*>(dialog.TemplateControl(1005));
    ASSERT_NE(album, nullptr);
    EXPECT_EQ(album->text(), " Save to albu&m ");
    auto* label = qobject_cast<QLabel*>(dialog.TemplateControl(1008));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "&Album");
    auto* list = qobject_cast<QComboBox*>(dialog.TemplateControl(1007));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isEditable()) << "a drop-down combo box: a list with a field to type into";
    for (QWidget* control : {static_cast<QWidget*>(album), static_cast<QWidget*>(label),
                             static_cast<QWidget*>(list)}) {
      EXPECT_TRUE(control->isVisible());
      EXPECT_GE(control->y(), 0) << "in the band below the standard controls";
    }
    // Check box, label and list side by side, in that order, on one line.
    EXPECT_LT(album->x(), label->x());
    EXPECT_LT(label->x(), list->x());
    EXPECT_LT(std::abs(album->y() - label->y()), label->height());
    QWidget* area = dialog.TemplateControl(controls::kStandardControlsArea);
    ASSERT_NE(area, nullptr);
    EXPECT_FALSE(area->isVisible());
    auto* buttons = d.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    EXPECT_GE(band->mapTo(&d, QPoint(0, 0)).y(), buttons->mapTo(&d, QPoint(0, 0)).y())
        << "the band lies below the dialog's buttons";
  });
  EXPECT_FALSE(dialog.Execute());
  EXPECT_TRUE(seen) << "the dialog ran with the template";
  EXPECT_EQ(user.unexpectedCount(), 0);
}

}  // namespace
