#pragma once

namespace orlune::clipboard {
class ClipboardHistoryStore;
}

namespace orlune::program {
class ScenarioRunner;

// Showing and checking the clipboard history; each change of it is printed.
void addClipboardVerbs(ScenarioRunner& runner, clipboard::ClipboardHistoryStore& history);
}  // namespace orlune::program
