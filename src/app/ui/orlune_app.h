#pragma once
// The application description: what the program puts in place before its scene, and
// the two menu commands that replace the standard settings command.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "input/key_codes.h"

class QObject;

namespace orlune::app {

class AppDelegate;

struct MenuCommand {
  std::string title;
  std::string keyEquivalent;
  input::ModifierFlags modifiers = 0;
  std::function<void()> action;
};

class OrluneApp {
 public:
  explicit OrluneApp(std::shared_ptr<AppDelegate> delegate) : appDelegate_(std::move(delegate)) {}
  ~OrluneApp();
  OrluneApp(const OrluneApp&) = delete;
  OrluneApp& operator=(const OrluneApp&) = delete;

  // Stores the window-opening actions in the bridges and, under a running application,
  // makes the menu commands' chords work in the program's own windows.
  void body();
  // "Settings" (Command-,) and "Snippets" (Command-Shift-S), in this order.
  std::vector<MenuCommand> menuCommands() const;

  AppDelegate& appDelegate() { return *appDelegate_; }

 private:
  std::shared_ptr<AppDelegate> appDelegate_;
  std::shared_ptr<QObject> menuKeys_;
};

}  // namespace orlune::app
