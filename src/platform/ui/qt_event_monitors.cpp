#include "platform/ui/qt_event_monitors.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <algorithm>

#include "input/ui/qt_key_codes.h"

namespace {

// Caps Lock in the native modifier state, where both X11 and Wayland keyboards keep it.
constexpr quint32 nativeLockMask = 0x2;

// The text of the key symbol the keyboard gave (its case made by Shift and Caps Lock),
// as Control would have left it; absent for symbols without one.
std::optional<QString> symbolText(quint32 symbol) {
  if ((symbol >= 0x20 && symbol <= 0x7e) || (symbol >= 0xa0 && symbol <= 0xff))
    return QString(QChar(static_cast<char16_t>(symbol)));
  if ((symbol & 0xff000000) == 0x01000000) {
    const char32_t c = symbol & 0xffffff;
    return QString::fromUcs4(&c, 1);
  }
  return std::nullopt;
}

}  // namespace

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
  if (key.nativeModifiers() & nativeLockMask) e.flags |= eventflags::capsLock;
  e.autorepeat = key.isAutoRepeat() ? 1 : 0;
  e.setUnicodeString(key.text().toStdU16String());
  std::vector<Token> tokens;
  for (const auto& m : monitors_) tokens.push_back(m.token);
  for (Token token : tokens) {
    auto it = std::find_if(monitors_.begin(), monitors_.end(),
                           [token](const Monitor& m) { return m.token == token; });
    if (it == monitors_.end()) continue;
    Handler handler = it->handler;
    auto handled = handler(e);
    if (!handled) return true;
    const EventFlags dropped =
        e.flags & ~handled->flags & (eventflags::command | eventflags::option | eventflags::control);
    if (!dropped) continue;
    // The key goes on without the modifiers the handler let go of.
    const Qt::KeyboardModifiers kept = key.modifiers() & ~input::ui::qtModifiersFromFlags(dropped);
    const QString text = symbolText(key.nativeVirtualKey()).value_or(key.text());
    QKeyEvent replacement(key.type(), key.key(), kept, key.nativeScanCode(), key.nativeVirtualKey(),
                          key.nativeModifiers(), text, key.isAutoRepeat(),
                          static_cast<quint16>(key.count()));
    QCoreApplication::sendEvent(watched, &replacement);
    return true;
  }
  return false;
}

}  // namespace orlune::platform::qt
