// The start routine: one panel per user. A second start hands its file to the running panel and
// ends; the first shows the splash, creates the panel, opens a file named on the command line
// and runs the event loop.
#pragma once

namespace app {

int Skyvane(int argc, char** argv);

}  // namespace app
