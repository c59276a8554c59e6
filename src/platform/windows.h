#pragma once
// Windows and panels of this program, and the application object that owns them.
// Frames are in global screen points (origin bottom-left, y up).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.h"

class QWidget;  // content views are made and drawn by ui code only

namespace orlune::platform {

struct WindowStyle {
  // Window kinds and behaviour, as the switcher and launcher panels and the
  // Settings and Snippets windows need them.
  bool panel = false;          // a panel rather than a document window
  bool nonActivating = false;  // clicks do not activate the program
  bool titled = false;         // has a title bar with the standard buttons
  bool closable = false, miniaturizable = false, resizable = false;
  bool fullSizeContent = false;
  bool floating = false;
  int level = 0;  // 0 normal, 3 floating, 1000 screen saver
  bool opaque = true;
  bool hasShadow = true;
  bool hidesOnDeactivate = false;
  bool ignoresMouseEvents = false;
  bool becomesKeyOnlyIfNeeded = false;
  // An untitled window or panel takes the keyboard only when it says so; a panel never
  // becomes the main window unless it says so.
  bool canBecomeKey = false;
  bool canBecomeMain = false;
  bool movableByWindowBackground = false;
  unsigned collectionBehavior = 0;
  // A transparent window whose content is one rounded rectangle filling it, with this
  // corner radius: where nothing blends the corners with what lies behind (no
  // compositing manager), the window is cut to that outline.
  double cornerRadius = 0;
};

// A view in the title bar beside the standard buttons.
struct TitleBarView {
  std::string identifier;
  bool isTextField = false;
  std::string text;
};

class Window {
 public:
  // What a window tells its owner, on the main thread: its origin changed (whether the
  // person or the program moved it), and it stopped being the key window.
  struct Delegate {
    std::function<void()> windowDidMove;
    std::function<void()> windowDidResignKey;
  };

  virtual ~Window() = default;
  void setDelegate(Delegate delegate) { delegate_ = std::move(delegate); }

  virtual Rect frame() const = 0;
  virtual void setFrame(const Rect& frame, bool display) = 0;
  virtual bool isVisible() const = 0;
  // Brings the window forward without activating the program or making it key.
  virtual void orderFrontRegardless() = 0;
  virtual void makeKeyAndOrderFront() = 0;
  virtual void orderOut() = 0;
  virtual bool isKeyWindow() const = 0;

  // A minimised window is still open but not visible; ordering it front restores it.
  virtual bool isMiniaturized() const = 0;
  virtual void miniaturize() = 0;
  virtual void deminiaturize() = 0;
  // As the close button does: the owner's close query may keep the window open.
  virtual void performClose() = 0;
  // Closes (hides) the window at once, minimised or not, without asking.
  virtual void close() = 0;
  // What the close button asks before it closes; absent means yes.
  virtual void setShouldClose(std::function<bool()> query) = 0;
  virtual const WindowStyle& style() const = 0;

  // The content view; the window does not own it and lets go of it when it goes.
  virtual void setContentView(QWidget* view) = 0;
  virtual QWidget* contentView() const = 0;

  virtual std::string title() const = 0;
  virtual void setTitle(std::string title) = 0;
  virtual bool isTitleVisible() const = 0;
  virtual void setTitleVisible(bool visible) = 0;

  // The title bar that holds the standard buttons; absent for untitled windows.
  virtual bool hasTitleBar() const = 0;
  virtual std::vector<TitleBarView> titleBarSubviews() const = 0;
  virtual void setTitleBarSubviewText(std::size_t index, std::string text) = 0;
  // A non-editable label of the system font at the standard size, semibold, centred
  // in the title bar.
  virtual void addCenteredTitleLabel(std::string identifier, std::string text) = 0;
  virtual void removeTitleBarSubview(std::size_t index) = 0;

 protected:
  // Copies first: the owner may replace its delegate from inside the call.
  void notifyDidMove() {
    if (auto f = delegate_.windowDidMove) f();
  }
  void notifyDidResignKey() {
    if (auto f = delegate_.windowDidResignKey) f();
  }

 private:
  Delegate delegate_;
};

class WindowServer {
 public:
  virtual ~WindowServer() = default;
  // name identifies the window in records and logs.
  virtual std::shared_ptr<Window> makeWindow(std::string name, const WindowStyle& style) = 0;
  // The application's windows and panels alive, in window-list order.
  virtual std::vector<Window*> appWindows() const = 0;
};

// The application object: the responder chain's actions and quitting.
class AppShell {
 public:
  virtual ~AppShell() = default;
  // Sends an action such as "showSettingsWindow:" to the first responder that handles
  // it; false when none did.
  virtual bool sendAction(std::string_view action) = 0;
  virtual void terminate() = 0;
};

}  // namespace orlune::platform
