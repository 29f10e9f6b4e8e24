// The start routine: one panel per user. A second start hands its file to the running panel and
// ends; the first shows the splash, creates the panel, opens a file named on the command line
// and runs the event loop.
#pragma once

#include <QString>
#include <memory>

#include "app/CommandLine.h"

namespace app {

class TSKYVANE;
struct PanelSetup;

// The first instance's start: the splash (unless "/n"), the panel (constructed and created),
// the command-line file, the first show. Null when the start failed; the user has then been
// told why.
std::unique_ptr<TSKYVANE> StartFirstInstance(const StartArguments& arguments,
                                             const PanelSetup& setup);

int Skyvane(int argc, char** argv);

}  // namespace app
