/*
 * Keeps local monitors in the order added, with tokens counting up from 1. An event goes through
 * each monitor whose mask covers its type, each handler getting the previous one's result, until
 * one returns nothing.
 */
#include "platform/sim/sim_event_monitors.h"

#include <algorithm>

namespace orlune::platform::sim {

std::optional<LocalEventMonitors::Token> SimLocalEventMonitors::addLocalMonitor(EventMask mask,
                                                                                 Handler handler) {
  // A monitor without a handler is refused and gets no token.
  if (!handler) return std::nullopt;
  monitors_.push_back({next_, mask, std::move(handler)});
  return next_++;
}

void SimLocalEventMonitors::removeMonitor(Token token) {
  std::erase_if(monitors_, [token](const Monitor& m) { return m.token == token; });
}

std::optional<Event> SimLocalEventMonitors::dispatch(const Event& event) {
  // A handler may add or remove monitors: those removed meanwhile see nothing more.
  std::vector<Token> tokens;
  for (const auto& m : monitors_)
    if (m.mask & eventMaskBit(event.type)) tokens.push_back(m.token);
  std::optional<Event> current = event;
  for (Token token : tokens) {
    auto it = std::find_if(monitors_.begin(), monitors_.end(),
                           [token](const Monitor& m) { return m.token == token; });
    if (it == monitors_.end()) continue;
    // Copied out because a handler that adds or removes monitors can move or destroy the vector
    // element while it runs.
    Handler handler = it->handler;
    current = handler(*current);
    if (!current) return std::nullopt;
  }
  return current;
}

}  // namespace orlune::platform::sim
