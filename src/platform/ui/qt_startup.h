#pragma once
// What every process of the program does before it creates its Qt application.

namespace orlune::platform::qt {

// Windows are drawn offscreen unless a platform plugin was asked for, and Qt's note
// about a missing runtime folder (which offscreen drawing never uses) stays quiet.
void prepareOffscreenApplication();

}  // namespace orlune::platform::qt
