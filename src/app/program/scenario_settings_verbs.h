#pragma once

#include <functional>
#include <string>

namespace orlune::app {
class AppDelegate;
}

namespace orlune::program {
class ScenarioRunner;

// The Settings window driven as a person would: tabs, switches, the trigger pop-up,
// shortcut recorders, and the backup buttons with a file chosen in their dialogs.
// Backup files live under filesFolder (the pictures folder, else beside the scenario).
void addSettingsVerbs(ScenarioRunner& runner, std::function<app::AppDelegate&()> delegate,
                      const std::string& filesFolder);
// picture settings TAB FILE
bool writeSettingsPicture(app::AppDelegate& delegate, const std::string& tab,
                          const std::string& path);
}  // namespace orlune::program
