#pragma once
// What a window command's symbol shows: its own target, so that commands sharing a
// symbol name (the two halves, the four quarters, the thirds) still look different.

#include "windows/window_command.h"

namespace orlune::windows {

struct CommandPicture {
  enum class Kind {
    area,             // a window outline with the target filled
    grow,             // arrows pointing out
    shrink,           // arrows pointing in
    previousDisplay,  // two displays, the window going to the left one
    nextDisplay,      // two displays, the window going to the right one
    restore,          // a turning arrow
  };
  Kind kind = Kind::area;
  // Lines cutting the outline into columns × rows cells.
  int columns = 1, rows = 1;
  // The filled target, as fractions of the outline from its top-left corner.
  double left = 0, top = 0, width = 1, height = 1;
  friend bool operator==(const CommandPicture&, const CommandPicture&) = default;
};

CommandPicture commandPicture(WindowCommand command);

}  // namespace orlune::windows
