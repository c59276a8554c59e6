#pragma once
// The simulated desktop hands key events for the program's key window to the widget of
// its content that has the focus, as the window system would.

namespace orlune::platform::sim {
class SimWindowServer;
}

namespace orlune::platform::qt {

void deliverKeysToContentViews(sim::SimWindowServer& server);

}  // namespace orlune::platform::qt
