/*
 * Builds one row for a window command. The icon, title, shortcut recorder and switch are set from
 * the command's current shortcut and enabled state. After that, the recorder callback and the
 * switch's toggled signal each write changes back through the command.
 */
#include "settings/ui/window_command_row.h"

#include <QHBoxLayout>
#include <QLabel>

#include "input/ui/shortcut_recorder.h"
#include "settings/settings_window_model.h"
#include "platform/ui/symbol_icon.h"
#include "settings/ui/toggle_switch.h"

namespace orlune::settings::ui {

WindowCommandRow::WindowCommandRow(windows::WindowCommand command, QWidget* parent)
    : QWidget(parent),
      command_(command),
      recorder_(new input::ui::ShortcutRecorder(command.shortcut(), true, false, this)),
      switch_(new ToggleSwitch(this)) {
  // The title is a string view, so it is copied using its explicit size rather than relying on a
  // terminating null.
  const QString title = QString::fromUtf8(command.title().data(),
                                          static_cast<int>(command.title().size()));
  // The row, the recorder and the switch all carry the title as their object name.
  setObjectName(title);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(10);
  auto* icon = new QLabel(this);
  icon->setFixedWidth(18);
  icon->setAlignment(Qt::AlignCenter);
  icon->setPixmap(platform::qt::commandSymbolPixmap(command, 16, palette().color(QPalette::PlaceholderText)));
  layout->addWidget(icon);
  layout->addWidget(new QLabel(title, this));
  layout->addStretch(1);
  recorder_->setObjectName(title);
  layout->addWidget(recorder_);
  switch_->setObjectName(title);
  switch_->setAccessibleName(title);
  // The switch is set before it is connected below, so setting the stored state does not trigger a
  // write back.
  switch_->setChecked(command.isEnabled());
  layout->addWidget(switch_);
  // The command is captured by value, so the callback does not depend on the row's member after it
  // is built.
  recorder_->onHotKeyChanged = [command](const input::LauncherHotKey& hotKey) {
    setWindowCommandShortcut(command, hotKey);
  };
  connect(switch_, &QAbstractButton::toggled, this,
          [command](bool on) { windows::WindowCommand::setEnabled(on, command); });
}

}  // namespace orlune::settings::ui
