#pragma once
// A button that shows a shortcut and, once clicked, records the next key pressed with
// its modifiers; optionally a small button that clears it. While recording, an
// application-wide event filter sees the program's own key events and consumes them.

#include <QWidget>
#include <functional>
#include <any>
#include <set>

#include "input/launcher_hotkey.h"
#include "input/shortcut_recording.h"
#include "platform/subscription.h"

class QLabel;
class QPushButton;
class QToolButton;

namespace orlune::input::ui {

class ShortcutRecorder : public QWidget {
 public:
  ShortcutRecorder(LauncherHotKey hotKey, bool clearable = false, bool allowBareModifiers = false,
                   QWidget* parent = nullptr);
  ~ShortcutRecorder() override;

  // The binding: the caller's value in, and every value the recorder writes out.
  LauncherHotKey hotKey() const { return hotKey_; }
  void setHotKey(const LauncherHotKey& hotKey);
  std::function<void(const LauncherHotKey&)> onHotKeyChanged;

  bool isRecording() const { return recording_.isRecording(); }
  bool isMonitoring() const { return monitoring_; }
  QPushButton* mainButton() const { return button_; }
  QToolButton* clearButton() const { return clear_; }
  // Shown beside a shortcut that another program holds.
  QLabel* heldElsewhereLabel() const { return held_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void start();
  void stop();
  void write(const LauncherHotKey& hotKey);
  void refresh();

  LauncherHotKey hotKey_;
  ShortcutRecording recording_;
  bool monitoring_ = false;
  bool holdingKeyboard_ = false;
  bool keyboardRefused_ = false;
  std::set<std::int64_t> heldModifierKeys_;  // for the flags word of modifier events
  platform::Subscription activation_;        // while recording
  platform::Subscription heldChanged_;
  QPushButton* button_;
  QToolButton* clear_;
  QLabel* held_;
};

}  // namespace orlune::input::ui
