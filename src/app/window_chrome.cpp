/*
 * Hides a window's native title and shows a label marked with centeredTitleIdentifier instead.
 * setCenteredTitle reuses the first such view when it is a text field and otherwise adds a new
 * label. clearCenteredTitle removes every such view and shows the native title again.
 */
#include "app/window_chrome.h"

#include "platform/windows.h"

namespace orlune::app::WindowChrome {

void setCenteredTitle(const std::string& title, platform::Window& window) {
  window.setTitle(title);
  window.setTitleVisible(false);
  if (!window.hasTitleBar()) return;
  auto views = window.titleBarSubviews();
  for (std::size_t i = 0; i < views.size(); ++i) {
    if (views[i].identifier != centeredTitleIdentifier) continue;
    if (views[i].isTextField) {
      window.setTitleBarSubviewText(i, title);
      return;
    }
    // When the first matching view is not a text field, its text is left alone and a new label is
    // added next to it.
    break;  // only the first view with the identifier counts
  }
  window.addCenteredTitleLabel(centeredTitleIdentifier, title);
}

void clearCenteredTitle(platform::Window& window) {
  if (!window.hasTitleBar()) return;
  auto views = window.titleBarSubviews();
  // The loop walks backwards so that removing index i does not shift the indices of views not yet
  // checked.
  for (std::size_t i = views.size(); i-- > 0;)
    if (views[i].identifier == centeredTitleIdentifier) window.removeTitleBarSubview(i);
  window.setTitleVisible(true);
}

}  // namespace orlune::app::WindowChrome
