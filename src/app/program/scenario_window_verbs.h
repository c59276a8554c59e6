#pragma once

namespace orlune::program {
class ScenarioRunner;

// Displays, the mouse, other applications' windows and the status menu.
void addWindowVerbs(ScenarioRunner& runner);
}  // namespace orlune::program
