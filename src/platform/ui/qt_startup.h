#pragma once
// What every process of the program does before it creates its Qt application.

#include <string>

namespace orlune::platform::qt {

// Windows are drawn offscreen unless a platform plugin was asked for, and Qt's note
// about a missing runtime folder (which offscreen drawing never uses) stays quiet.
void prepareOffscreenApplication();

// Qt's own components (the file dialog's history) keep their settings under `folder`,
// so a simulated run never writes into the user's folders.
void keepQtSettingsIn(const std::string& folder);

}  // namespace orlune::platform::qt
