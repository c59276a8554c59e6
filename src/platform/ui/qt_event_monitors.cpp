#include "platform/ui/qt_event_monitors.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <algorithm>

#include "input/ui/qt_key_codes.h"

namespace orlune::platform::qt {

QtLocalEventMonitors::~QtLocalEventMonitors() {
  monitors_.clear();
  updateFilter();
}

std::optional<LocalEventMonitors::Token> QtLocalEventMonitors::addLocalMonitor(EventMask mask,
                                                                               Handler handler) {
  if (!handler || !(mask & eventMaskBit(EventType::keyDown)) || !QCoreApplication::instance())
    return std::nullopt;
  monitors_.push_back({next_, std::move(handler)});
  updateFilter();
  return next_++;
}

void QtLocalEventMonitors::removeMonitor(Token token) {
  std::erase_if(monitors_, [token](const Monitor& m) { return m.token == token; });
  updateFilter();
}

void QtLocalEventMonitors::updateFilter() {
  auto* app = QCoreApplication::instance();
  const bool wanted = !monitors_.empty() && app;
  if (wanted == filtering_) return;
  if (wanted)
    app->installEventFilter(this);
  else if (app)
    app->removeEventFilter(this);
  filtering_ = wanted;
}

bool QtLocalEventMonitors::eventFilter(QObject* watched, QEvent* event) {
  // A typed key comes to the window first and is then handed on to its widgets (and
  // up to their parents): the monitors look at it once, at the window.
  if (event->type() != QEvent::KeyPress || !watched->isWindowType())
    return QObject::eventFilter(watched, event);
  auto& key = static_cast<QKeyEvent&>(*event);
  auto translated = input::ui::translateKeyEvent(key);
  if (!translated) return false;
  Event e;
  e.type = EventType::keyDown;
  e.keyCode = translated->keyCode;
  e.flags = translated->flags;
  e.autorepeat = key.isAutoRepeat() ? 1 : 0;
  e.setUnicodeString(key.text().toStdU16String());
  std::vector<Token> tokens;
  for (const auto& m : monitors_) tokens.push_back(m.token);
  for (Token token : tokens) {
    auto it = std::find_if(monitors_.begin(), monitors_.end(),
                           [token](const Monitor& m) { return m.token == token; });
    if (it == monitors_.end()) continue;
    Handler handler = it->handler;
    if (!handler(e)) return true;
  }
  return false;
}

}  // namespace orlune::platform::qt
