#pragma once

namespace orlune::program {
class ScenarioRunner;

// Keys, modifiers, typing, scrolling, clicks and the Accessibility permission.
void addInputVerbs(ScenarioRunner& runner);
}  // namespace orlune::program
