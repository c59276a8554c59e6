#pragma once
// Owns the launcher's floating panel and everything around it: showing it on the screen
// under the mouse (where it was last left on that display), keeping its top edge while
// the list grows and shrinks, the keys while it is shown, carrying out the chosen row
// and hiding again, which gives the focus back to the application that was in front.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "launcher/launcher_engine.h"
#include "platform/event_monitors.h"
#include "platform/subscription.h"
#include "platform/windows.h"
#include "platform/workspace.h"

namespace orlune::clipboard {
class ClipboardHistoryStore;
struct ClipboardEntry;
}
namespace orlune::windows {
class WindowManager;
}
namespace orlune::snippets {
class TextSnippet;
}

namespace orlune::launcher::ui {

class LauncherView;

class LauncherController {
 public:
  static constexpr const char* panelName = "launcher";

  // Makes the launcher's model over the catalog, the clipboard history and the shared
  // snippet store; no panel yet. The catalog, the window manager and the history must
  // outlive the controller.
  LauncherController(AppCatalog& catalog, windows::WindowManager& windowManager,
                     clipboard::ClipboardHistoryStore& clipboard, std::function<void()> openSettings,
                     std::function<void()> openSnippets);
  ~LauncherController();
  LauncherController(const LauncherController&) = delete;
  LauncherController& operator=(const LauncherController&) = delete;

  bool isVisible() const;
  void toggle();
  void show();
  void hide();
  // Carries out the selected row (Return, keypad Enter, a click on a row).
  void launch();
  // Forgets the position remembered for the panel's display and places it afresh.
  void resetPosition();

  LauncherEngine& engine() { return *engine_; }
  platform::Window* panel() const { return panel_.get(); }
  LauncherView* view() const { return view_.get(); }
  bool hasKeyMonitor() const { return keyMonitor_.has_value(); }
  // Writes a PNG of the panel's card as shown now (on a desktop backdrop, at twice its
  // size); false when the panel is not shown or the file could not be written.
  bool writePicture(const std::string& path) const;

 private:
  void makePanel();
  void layoutAndPosition(bool fresh);
  void rememberCorner();
  void installKeyMonitor();
  void removeKeyMonitor();
  // The key monitor: none swallows the key.
  std::optional<platform::Event> handleKey(const platform::Event& event);
  void windowDidMove();
  void windowDidResignKey();
  void paste(const clipboard::ClipboardEntry& entry);
  // Runs on the main queue later, while the controller still exists.
  void later(std::function<void(LauncherController&)> work);

  static void copyAndPaste(const snippets::TextSnippet& snippet);
  static void postPasteShortcut();
  static void openWebSearch(const std::string& query);

  std::unique_ptr<LauncherEngine> engine_;
  windows::WindowManager& windowManager_;
  std::function<void()> openSettings_;
  std::function<void()> openSnippets_;
  std::shared_ptr<platform::Window> panel_;
  std::unique_ptr<LauncherView> view_;  // after panel_: goes first
  std::optional<platform::LocalEventMonitors::Token> keyMonitor_;
  platform::Subscription resultsObserver_;
  platform::RunningApplicationPtr previousApp_;
  // Where the program put the panel's top-left corner when it showed it, and last.
  platform::Point shownCorner_, placedCorner_;
  // Something other than the program moved the shown panel (the person, or the
  // window manager while placing it): its corner is remembered when it hides.
  bool movedElsewhere_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orlune::launcher::ui
