#pragma once

#include <functional>
#include <string>

namespace orlune::app {
class AppDelegate;
}

namespace orlune::program {
class ScenarioRunner;

// Driving the Snippets window as a person does (clicks, typing, drops, row drags) and
// checking its list, form and the stored library. Image files are found relative to
// baseDir (the scenario's folder). delegate gives the running program's delegate (or
// reports a bad line when the program is not running).
void addSnippetsVerbs(ScenarioRunner& runner, std::function<app::AppDelegate&()> delegate,
                      std::string baseDir);

// A PNG of the Snippets window as shown now, at twice its size; false when the window
// is not open or the file could not be written.
bool writeSnippetsPicture(app::AppDelegate& delegate, const std::string& path);

}  // namespace orlune::program
