#pragma once
// One row of the Window tab: the command's symbol and title, its shortcut recorder and
// its enable switch. The row copies the stored state when made and writes every change.

#include <QWidget>

#include "windows/window_command.h"

namespace orlune::input::ui {
class ShortcutRecorder;
}

namespace orlune::settings::ui {

class ToggleSwitch;

class WindowCommandRow : public QWidget {
 public:
  explicit WindowCommandRow(windows::WindowCommand command, QWidget* parent = nullptr);

  windows::WindowCommand command() const { return command_; }
  input::ui::ShortcutRecorder* recorder() const { return recorder_; }
  ToggleSwitch* enabledSwitch() const { return switch_; }

 private:
  windows::WindowCommand command_;
  input::ui::ShortcutRecorder* recorder_;
  ToggleSwitch* switch_;
};

}  // namespace orlune::settings::ui
