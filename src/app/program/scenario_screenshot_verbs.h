#pragma once

namespace orlune::program {
class ScenarioRunner;

// Screenshot actions run as the launcher runs them, the window dialog's answers and
// the capture tool's arguments.
void addScreenshotVerbs(ScenarioRunner& runner);
}  // namespace orlune::program
