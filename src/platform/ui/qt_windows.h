#pragma once
// Windows and panels as top-level Qt widgets.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/windows.h"

class QKeyEvent;

namespace orlune::platform::qt {

class QtWindow final : public Window {
 public:
  QtWindow(std::string name, const WindowStyle& style);
  ~QtWindow() override;

  Rect frame() const override;
  void setFrame(const Rect& frame, bool display) override;
  bool isVisible() const override { return host_->isVisible() && !host_->isMinimized(); }
  void orderFrontRegardless() override;
  void makeKeyAndOrderFront() override;
  void orderOut() override;
  bool isKeyWindow() const override { return host_->isActiveWindow(); }
  bool isMiniaturized() const override { return host_->isVisible() && host_->isMinimized(); }
  void miniaturize() override;
  void deminiaturize() override;
  void performClose() override;
  void close() override { orderOut(); }
  void setShouldClose(std::function<bool()> query) override { shouldClose_ = std::move(query); }
  const WindowStyle& style() const override { return style_; }
  void setContentView(QWidget* view) override;
  QWidget* contentView() const override { return content_; }
  std::string title() const override { return title_; }
  void setTitle(std::string title) override;
  bool isTitleVisible() const override { return titleVisible_; }
  void setTitleVisible(bool visible) override;
  bool hasTitleBar() const override { return style_.titled; }
  std::vector<TitleBarView> titleBarSubviews() const override { return titleBar_; }
  void setTitleBarSubviewText(std::size_t index, std::string text) override;
  void addCenteredTitleLabel(std::string identifier, std::string text) override;
  void removeTitleBarSubview(std::size_t index) override;

  QWidget* host() const { return host_.get(); }
  // Without compositing a rounded window is cut to its outline (its corners would show
  // as black squares); with it, the window is whole again.
  void setCompositing(bool compositing);

 private:
  void showTitle();
  void cutToOutline();

  class CloseFilter;
  bool closesWithKey(const QKeyEvent& event) const;

  WindowStyle style_;
  std::unique_ptr<QWidget> host_;
  std::unique_ptr<CloseFilter> closeFilter_;
  std::function<bool()> shouldClose_;
  QPointer<QWidget> content_;
  std::string title_;
  bool titleVisible_ = true;
  std::vector<TitleBarView> titleBar_;
  bool compositing_ = true;
};

class QtWindowServer final : public WindowServer {
 public:
  std::shared_ptr<Window> makeWindow(std::string name, const WindowStyle& style) override;
  std::vector<Window*> appWindows() const override;
  // Whether a compositing manager blends the windows with what lies behind them; told
  // by the display's service when one starts or stops.
  void setCompositing(bool compositing);

 private:
  mutable std::vector<std::weak_ptr<QtWindow>> made_;
  bool compositing_ = true;
};

// Actions that the program's windows answer, registered by the application shell.
class QtAppShell final : public AppShell {
 public:
  bool sendAction(std::string_view action) override;
  void terminate() override;
  void setHandler(std::string action, std::function<void()> handler) {
    handlers_[std::move(action)] = std::move(handler);
  }

 private:
  std::map<std::string, std::function<void()>, std::less<>> handlers_;
};

}  // namespace orlune::platform::qt
