#pragma once
// Simulated local monitors: the desktop hands them each key event meant for the
// program while one of its windows is key.

#include <utility>
#include <vector>

#include "platform/event_monitors.h"

namespace orlune::platform::sim {

class SimLocalEventMonitors final : public LocalEventMonitors {
 public:
  std::optional<Token> addLocalMonitor(EventMask mask, Handler handler) override;
  void removeMonitor(Token token) override;

  // Runs the monitors that ask for the event's type, in the order they were added; none
  // when one swallowed it.
  std::optional<Event> dispatch(const Event& event);
  std::size_t count() const { return monitors_.size(); }

 private:
  struct Monitor {
    Token token;
    EventMask mask;
    Handler handler;
  };
  std::vector<Monitor> monitors_;
  Token next_ = 1;
};

}  // namespace orlune::platform::sim
