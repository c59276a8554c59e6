#pragma once
// Local event monitors: they see the events delivered to this program, before any of
// its windows does, and may change or swallow them.

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/events.h"

namespace orlune::platform {

class LocalEventMonitors {
 public:
  // The event to pass on (as it was, or changed), or none to swallow it.
  using Handler = std::function<std::optional<Event>(const Event&)>;
  using Token = std::uint64_t;

  virtual ~LocalEventMonitors() = default;
  // Absent when no monitor could be installed.
  virtual std::optional<Token> addLocalMonitor(EventMask mask, Handler handler) = 0;
  // Unknown or already removed tokens are ignored.
  virtual void removeMonitor(Token token) = 0;
};

}  // namespace orlune::platform
