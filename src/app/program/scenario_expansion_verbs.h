#pragma once
#include <string>

namespace orlune::program {
class ScenarioRunner;

// Snippets put in the library as the Snippets window would, and the pasteboard's types.
void addExpansionVerbs(ScenarioRunner& runner, std::string baseDir);
}  // namespace orlune::program
