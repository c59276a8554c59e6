#pragma once

namespace orlune::program {
class ScenarioRunner;

// Applications, the clock, settings, beeps and log lines.
void addDesktopVerbs(ScenarioRunner& runner);
}  // namespace orlune::program
