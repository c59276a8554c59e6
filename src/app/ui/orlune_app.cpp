/*
 * Connects the application description to the delegate. body stores window-opening actions in the
 * two bridges, which hold the delegate only weakly, so the never-released bridges cannot keep it
 * alive. It also installs the menu-key filter.
 */
#include "app/ui/orlune_app.h"

#include <QCoreApplication>

#include "app/ui/app_delegate.h"
#include "app/ui/app_menu_keys.h"
#include "app/window_bridges.h"

namespace orlune::app {

OrluneApp::~OrluneApp() = default;

void OrluneApp::body() {
  std::weak_ptr<AppDelegate> weak = appDelegate_;
  SettingsWindowBridge::shared().setOpenAction([weak] {
    if (auto delegate = weak.lock()) delegate->openSettingsWindow();
  });
  SnippetsWindowBridge::shared().setOpenAction([weak] {
    if (auto delegate = weak.lock()) delegate->showSnippets();
  });
  // The filter is installed only once, even if body runs again, and only when a QCoreApplication
  // exists; menuKeys_ owns it.
  if (!menuKeys_ && QCoreApplication::instance()) {
    menuKeys_ = std::make_shared<AppMenuKeys>(menuCommands());
    QCoreApplication::instance()->installEventFilter(menuKeys_.get());
  }
}

std::vector<MenuCommand> OrluneApp::menuCommands() const {
  using namespace input::modifier;
  return {
      {"Settings", ",", command, [] { SettingsWindowBridge::shared().openSettings(); }},
      {"Snippets", "s", command | shift, [] { SnippetsWindowBridge::shared().openSnippets(); }},
  };
}

}  // namespace orlune::app
