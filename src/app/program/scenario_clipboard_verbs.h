#pragma once

#include <functional>

#include "platform/subscription.h"

namespace orlune::clipboard {
class ClipboardHistoryStore;
}

namespace orlune::program {
class ScenarioRunner;

// Prints each change of the history while the subscription is held.
platform::Subscription watchClipboardHistory(ScenarioRunner& runner,
                                             clipboard::ClipboardHistoryStore& history);
// Showing and checking the clipboard history of the running program.
void addClipboardVerbs(ScenarioRunner& runner,
                       std::function<clipboard::ClipboardHistoryStore&()> history);
}  // namespace orlune::program
