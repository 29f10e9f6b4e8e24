// What making the panel provides besides its window: the dialog template its save dialog nests.
#include <gtest/gtest.h>

#include "app/vmailmain.h"
#include "controls/TDialogTemplate.h"
#include "platform/ScriptedInteraction.h"

namespace {

TEST(PanelCreation, RegistersTheSaveTemplate) {
  platform::ScriptedInteraction user;
  user.install();
  app::TSKYVANE panel(QStringLiteral("/nowhere/"));
  const std::optional<controls::TDialogTemplate> found =
      controls::FindDialogTemplate("SAVE_EXE_TEMPLATE");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->size, QSize(215, 99));
  std::vector<int> ids;
  for (const controls::TemplateControl& c : found->controls) ids.push_back(c.id);
  EXPECT_EQ(ids, (std::vector<int>{1119, 1005, 1008, 1007}));
}

}  // namespace
