#pragma once
// The application's menu commands where the desktop shows no application menu: their
// chords work while one of the program's own windows (Settings, Snippets) has the
// keyboard, read as the desktop's chords (Super is Command).

#include <QObject>
#include <cstdint>
#include <vector>

#include "app/ui/orlune_app.h"

namespace orlune::app {

// The command a key press with these flags stands for; null when none.
const MenuCommand* commandForKey(const std::vector<MenuCommand>& commands, std::int64_t keyCode,
                                 input::ModifierFlags flags);

class AppMenuKeys final : public QObject {
 public:
  explicit AppMenuKeys(std::vector<MenuCommand> commands) : commands_(std::move(commands)) {}
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::vector<MenuCommand> commands_;
};

}  // namespace orlune::app
