/*
 * Turns key presses in the program's top-level windows into menu commands. An application-wide
 * event filter translates each key press to a key code and desktop chord flags, then finds the
 * command with the same key equivalent and the same modifiers. It runs that command and consumes
 * the event, and every other event passes on unchanged.
 */
#include "app/ui/app_menu_keys.h"

#include <QKeyEvent>
#include <QWidget>

#include "input/key_codes.h"
#include "input/ui/qt_key_codes.h"
#include "platform/status_item.h"

namespace orlune::app {
namespace {
// Only these four modifiers take part in matching, so Caps Lock or any other flag bit neither
// blocks a match nor makes one.
constexpr input::ModifierFlags chordFlags = input::modifier::command | input::modifier::option |
                                            input::modifier::control | input::modifier::shift;
}

const MenuCommand* commandForKey(const std::vector<MenuCommand>& commands, std::int64_t keyCode,
                                 input::ModifierFlags flags) {
  // The key is compared as UTF-16 text, and a key code with no equivalent never matches.
  const std::u16string key = platform::keyEquivalentForKeyCode(keyCode);
  if (key.empty()) return nullptr;
  // For example, Command-Shift-S matches the entry "s" with command|shift but not an entry "s"
  // with command alone.
  const input::ModifierFlags chord = flags & chordFlags;
  for (const auto& command : commands)
    if (QString::fromStdString(command.keyEquivalent).toStdU16String() == key &&
        (command.modifiers & chordFlags) == chord)
      return &command;
  return nullptr;
}

bool AppMenuKeys::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
    return QObject::eventFilter(watched, event);
  // Only the program's own windows: the panels take their keys themselves, and a
  // dialog or menu keeps its own.
  const QWidget* window = static_cast<QWidget*>(watched)->window();
  // Dialogs, popups and panels have a different window type, so their keys are left to them.
  if (!window || window->windowType() != Qt::Window) return QObject::eventFilter(watched, event);
  const auto key = input::ui::translateKeyEvent(static_cast<QKeyEvent&>(*event));
  if (!key) return QObject::eventFilter(watched, event);
  const MenuCommand* command =
      commandForKey(commands_, key->keyCode, input::ui::desktopChordFlags(key->flags));
  if (!command) return QObject::eventFilter(watched, event);
  command->action();
  return true;
}

}  // namespace orlune::app
