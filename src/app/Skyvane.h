// The start routine: one panel per user. A second start hands its file to the running panel and
// ends; the first shows the splash, creates the panel, opens a file named on the command line
// and runs the event loop.
#pragma once

#include <QString>
#include <memory>

#include "app/CommandLine.h"

namespace app {

class TSKYVANE;

// The first instance's start: the splash (unless "/n"), the panel, the command-line file. Null
// when the start failed; the user has then been told why.
std::unique_ptr<TSKYVANE> StartFirstInstance(const StartArguments& arguments, const QString& programFolder);

int Skyvane(int argc, char** argv);

}  // namespace app
