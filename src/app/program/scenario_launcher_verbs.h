#pragma once

#include <functional>

namespace orlune::app {
class AppDelegate;
}

namespace orlune::program {
class ScenarioRunner;

// Installed applications, the simulated file index, and the launcher's model driven by
// its query before its panel exists.
void addLauncherVerbs(ScenarioRunner& runner, std::function<app::AppDelegate&()> delegate);
}  // namespace orlune::program
