#pragma once
// Local key-down monitors of a Qt session: an application-wide event filter sees each
// key press at the program's window, before any of its widgets.

#include <QObject>
#include <vector>

#include "platform/event_monitors.h"

namespace orlune::platform::qt {

class QtLocalEventMonitors final : public QObject, public LocalEventMonitors {
 public:
  QtLocalEventMonitors() = default;
  ~QtLocalEventMonitors() override;

  // Only key-downs can be watched here. A handler may swallow the key; a handler that
  // lets go of modifiers has the key go on without them, typing the text the keyboard
  // gives it with the modifiers left (Qt's key events cannot be rewritten in place, so
  // a new one is sent in its stead).
  std::optional<Token> addLocalMonitor(EventMask mask, Handler handler) override;
  void removeMonitor(Token token) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Monitor {
    Token token;
    Handler handler;
  };
  void updateFilter();

  std::vector<Monitor> monitors_;
  Token next_ = 1;
  bool filtering_ = false;
};

}  // namespace orlune::platform::qt
