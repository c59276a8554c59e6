#pragma once
// The simulated desktop hands mouse events over the program's windows to their Qt
// content views, as the window system would.

namespace orlune::platform::sim {
class SimWindowServer;
}

namespace orlune::platform::qt {

void deliverMouseToContentViews(sim::SimWindowServer& server);

}  // namespace orlune::platform::qt
