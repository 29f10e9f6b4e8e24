// State of the panel's layouts and skins: the window shapes, the reference skin size, the page
// in force, and the skin files found unreadable this run.
#pragma once

#include <QRect>
#include <QStringList>
#include <functional>
#include <memory>

#include "controls/TControlShaper.h"

namespace app {

struct LayoutState {
  // Window shapes of the Small and Big layouts; the active one is one of these or the form's
  // VGA shaper (CtrlShape).
  std::unique_ptr<controls::TControlShaper> SmallShaper;
  std::unique_ptr<controls::TControlShaper> BigShaper;
  controls::TControlShaper* ActiveShaper = nullptr;
  int RefWidth = 0;  // reference size of the last Small or Big layout
  int RefHeight = 0;
  bool OptionsShown = false;  // the options page is shown

  // The program folder holds a skin (its masks or pages); without one the panel keeps its plain
  // arrangement.
  bool SkinInstalled = false;
  // A missing skin folder (the panel's or the controller's) is told once per run. The panel's
  // logic tests run the plain arrangement on purpose and turn this off.
  bool ReportMissingSkins = true;
  bool ControllerSkinWarningShown = false;

  // Skin files that could not be read (missing, damaged or too large), by path; the user is
  // told once per run, naming every one.
  QStringList UnreadableSkins;
  bool SkinWarningShown = false;
  bool SkinSetChecked = false;  // every file of the set was tried once

  // The screen the panel is placed on; unset means the screen the panel is on now.
  std::function<QRect()> ScreenGeometry;
};

}  // namespace app
