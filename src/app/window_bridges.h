#pragma once
// How any component opens the Settings and Snippets windows without holding the
// application shell that makes them.

#include <functional>

namespace orlune::app {

class SettingsWindowBridge {
 public:
  static SettingsWindowBridge& shared();
  void setOpenAction(std::function<void()> action) { openAction_ = std::move(action); }
  // Activates the program, then opens the window by the stored action or, without one,
  // through the responder chain.
  void openSettings();

 private:
  std::function<void()> openAction_;
};

class SnippetsWindowBridge {
 public:
  static SnippetsWindowBridge& shared();
  void setOpenAction(std::function<void()> action) { openAction_ = std::move(action); }
  void openSnippets();

 private:
  std::function<void()> openAction_;
};

}  // namespace orlune::app
