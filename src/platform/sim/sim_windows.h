#pragma once
// Simulated windows: nothing is drawn; every frame change, showing and hiding is
// recorded so tests and scenarios can check and print them.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/events.h"
#include "platform/windows.h"

namespace orlune::platform::sim {

class SimWindowServer;

struct WindowRecord {
  enum class Kind { shown, hidden, frame, key, minimised, restored };
  std::string window;
  Kind kind;
  Rect frame;
};

std::string describe(const WindowRecord& record);

class SimOwnWindow final : public Window {
 public:
  SimOwnWindow(SimWindowServer& server, std::string name, WindowStyle style);
  ~SimOwnWindow() override;

  Rect frame() const override { return frame_; }
  void setFrame(const Rect& frame, bool display) override;
  bool isVisible() const override { return visible_; }
  void orderFrontRegardless() override;
  void makeKeyAndOrderFront() override;
  void orderOut() override;
  bool isKeyWindow() const override;
  bool isMiniaturized() const override { return minimised_; }
  void miniaturize() override;
  void deminiaturize() override;
  void performClose() override;
  void close() override;
  void setShouldClose(std::function<bool()> query) override { shouldClose_ = std::move(query); }
  const WindowStyle& style() const override { return style_; }
  void setContentView(QWidget* view) override { content_ = view; }
  QWidget* contentView() const override { return content_; }
  std::string title() const override { return title_; }
  void setTitle(std::string title) override { title_ = std::move(title); }
  bool isTitleVisible() const override { return titleVisible_; }
  void setTitleVisible(bool visible) override { titleVisible_ = visible; }
  bool hasTitleBar() const override { return style_.titled; }
  std::vector<TitleBarView> titleBarSubviews() const override { return titleBar_; }
  void setTitleBarSubviewText(std::size_t index, std::string text) override;
  void addCenteredTitleLabel(std::string identifier, std::string text) override;
  void removeTitleBarSubview(std::size_t index) override;

  const std::string& name() const { return name_; }
  // Front to back among windows of one level: the higher, the nearer the front.
  std::uint64_t orderIndex() const { return orderIndex_; }
  // Test set-up: a view in the title bar that is not a text field.
  void addTitleBarView(TitleBarView view) { titleBar_.push_back(std::move(view)); }
  int frameChanges = 0;

 private:
  friend class SimWindowServer;
  SimWindowServer* server_;
  std::string name_;
  WindowStyle style_;
  Rect frame_;
  bool visible_ = false;
  bool minimised_ = false;
  std::uint64_t orderIndex_ = 0;
  std::function<bool()> shouldClose_;
  QWidget* content_ = nullptr;
  std::string title_;
  bool titleVisible_ = true;
  std::vector<TitleBarView> titleBar_;
};

class SimWindowServer final : public WindowServer {
 public:
  std::shared_ptr<Window> makeWindow(std::string name, const WindowStyle& style) override;
  std::vector<Window*> appWindows() const override;

  // The windows alive, in creation order.
  std::vector<SimOwnWindow*> windows() const { return windows_; }
  SimOwnWindow* find(const std::string& name) const;
  const SimOwnWindow* keyWindow() const { return key_; }
  // The program was deactivated, or a click went elsewhere: the key window resigns.
  void resignKeyWindow();
  // The visible window that a click at the point reaches: the highest level first,
  // then the front-most; none when the point is outside them all.
  SimOwnWindow* windowAt(Point point) const;
  // A mouse button event from the desktop: true when one of these windows takes it.
  // A press goes to the window under it; its release goes to the same window.
  bool takeMouse(const Event& event);
  // Hands a mouse event to a window's content, at a point in the content's own
  // coordinates (origin top-left, y down); set by the views' side.
  std::function<void(SimOwnWindow&, const Event&, Point local)> deliverMouse;
  // A key event for the program: the key window's content gets it; false without one.
  bool takeKey(const Event& event);
  // Hands a key event to a window's content; set by the views' side.
  std::function<void(SimOwnWindow&, const Event&)> deliverKey;

  std::vector<WindowRecord> records;
  std::function<void(const WindowRecord&)> onRecord;

 private:
  friend class SimOwnWindow;
  // Tells a window that loses the key status.
  void setKey(SimOwnWindow* window);
  SimOwnWindow* pressed_ = nullptr;
  void record(WindowRecord r);
  std::vector<SimOwnWindow*> windows_;
  SimOwnWindow* key_ = nullptr;
  std::uint64_t nextOrder_ = 0;
};

class SimAppShell final : public AppShell {
 public:
  bool sendAction(std::string_view action) override;
  void terminate() override {
    ++terminateRequests;
    if (onTerminate) onTerminate();
  }

  std::set<std::string, std::less<>> handledActions;
  std::vector<std::string> sentActions;
  int terminateRequests = 0;
  // What the system does when asked to end the program (a scenario ends it).
  std::function<void()> onTerminate;
};

}  // namespace orlune::platform::sim
