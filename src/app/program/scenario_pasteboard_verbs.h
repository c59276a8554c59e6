#pragma once

#include <string>

namespace orlune::program {
class ScenarioRunner;

// Copying from applications and checking the general pasteboard. Image files are
// found relative to baseDir (the scenario's folder).
void addPasteboardVerbs(ScenarioRunner& runner, std::string baseDir);
}  // namespace orlune::program
