/*
 * Installs a key handler on the simulated window server. Each key-down or key-up event becomes a
 * Qt key press or release, sent straight to the content view's focus widget, or to the view itself
 * when nothing inside it has focus.
 */
#include "platform/ui/sim_keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "input/ui/qt_key_codes.h"
#include "platform/sim/sim_windows.h"

namespace orlune::platform::qt {

void deliverKeysToContentViews(sim::SimWindowServer& server) {
  server.deliverKey = [](sim::SimOwnWindow& window, const Event& event) {
    QWidget* view = window.contentView();
    // Events for a window without a content view are dropped, and so is every event other than key
    // down or key up.
    if (!view || (event.type != EventType::keyDown && event.type != EventType::keyUp)) return;
    // The simulated windows are never on a real screen: the focus lives in the content.
    QWidget* target = view->focusWidget() ? view->focusWidget() : view;
    const Qt::Key key = input::ui::qtKeyForKeyCode(event.keyCode);
    // A key code with no Qt key is dropped rather than sent as an unknown key.
    if (key == Qt::Key_unknown) return;
    Qt::KeyboardModifiers modifiers = input::ui::qtModifiersFromFlags(event.flags);
    if (event.keyCode == input::keycode::keypadEnter) modifiers |= Qt::KeypadModifier;
    // With command or control held, the event carries no text, so a shortcut is not typed into a
    // text field as a character.
    constexpr EventFlags commandKeys = eventflags::command | eventflags::control;
    QString text;
    if (!(event.flags & commandKeys))
      text = QString::fromStdU16String(std::u16string(event.unicodeString()));
    QKeyEvent qtEvent(event.type == EventType::keyDown ? QEvent::KeyPress : QEvent::KeyRelease, key,
                      modifiers, text, event.autorepeat != 0);
    QApplication::sendEvent(target, &qtEvent);
  };
}

}  // namespace orlune::platform::qt
