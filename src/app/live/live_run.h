#pragma once
// The program on the desktop session, as at login: Qt's event loop as the main queue
// and the real services the platform layer has.

#include <ostream>

namespace orlune::live {

// Whether a desktop session can be reached: a display, or a Qt platform asked for.
bool hasDesktopSession();

// Starts the program, runs until it quits (its status menu, SIGINT or SIGTERM) and
// shuts it down in order; returns the exit status. The Qt application must exist.
int runLive(std::ostream& err);

}  // namespace orlune::live
