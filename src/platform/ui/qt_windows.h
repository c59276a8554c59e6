#pragma once
// Windows and panels as top-level Qt widgets.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/windows.h"

namespace orlune::platform::qt {

class QtWindow final : public Window {
 public:
  QtWindow(std::string name, const WindowStyle& style);
  ~QtWindow() override;

  Rect frame() const override;
  void setFrame(const Rect& frame, bool display) override;
  bool isVisible() const override { return host_->isVisible(); }
  void orderFrontRegardless() override;
  void makeKeyAndOrderFront() override;
  void orderOut() override { host_->hide(); }
  bool isKeyWindow() const override { return host_->isActiveWindow(); }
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

 private:
  void showTitle();

  WindowStyle style_;
  std::unique_ptr<QWidget> host_;
  QPointer<QWidget> content_;
  std::string title_;
  bool titleVisible_ = true;
  std::vector<TitleBarView> titleBar_;
};

class QtWindowServer final : public WindowServer {
 public:
  std::shared_ptr<Window> makeWindow(std::string name, const WindowStyle& style) override {
    return std::make_shared<QtWindow>(std::move(name), style);
  }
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
