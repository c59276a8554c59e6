#include "platform/sim/sim_windows.h"

#include <algorithm>
#include <cstdio>

namespace orlune::platform::sim {

std::string describe(const WindowRecord& r) {
  const char* what = r.kind == WindowRecord::Kind::shown    ? "shown"
                     : r.kind == WindowRecord::Kind::hidden ? "hidden"
                     : r.kind == WindowRecord::Kind::key    ? "key"
                                                            : "frame";
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, " at (%g, %g) size %g x %g", r.frame.minX(), r.frame.minY(),
                r.frame.width(), r.frame.height());
  return "window " + r.window + " " + what + buffer;
}

SimOwnWindow::SimOwnWindow(SimWindowServer& server, std::string name, WindowStyle style)
    : server_(&server), name_(std::move(name)), style_(style) {}

SimOwnWindow::~SimOwnWindow() {
  std::erase(server_->windows_, this);
  if (server_->key_ == this) server_->key_ = nullptr;
}

void SimOwnWindow::setFrame(const Rect& frame, bool display) {
  (void)display;
  frame_ = frame;
  ++frameChanges;
  server_->record({name_, WindowRecord::Kind::frame, frame_});
}

void SimOwnWindow::orderFrontRegardless() {
  if (visible_) return;
  visible_ = true;
  server_->record({name_, WindowRecord::Kind::shown, frame_});
}

void SimOwnWindow::makeKeyAndOrderFront() {
  orderFrontRegardless();
  if (server_->key_ != this) {
    server_->key_ = this;
    server_->record({name_, WindowRecord::Kind::key, frame_});
  }
}

void SimOwnWindow::orderOut() {
  if (server_->key_ == this) server_->key_ = nullptr;
  if (!visible_) return;
  visible_ = false;
  server_->record({name_, WindowRecord::Kind::hidden, frame_});
}

bool SimOwnWindow::isKeyWindow() const {
  return server_->key_ == this;
}

void SimOwnWindow::setTitleBarSubviewText(std::size_t index, std::string text) {
  if (index < titleBar_.size()) titleBar_[index].text = std::move(text);
}

void SimOwnWindow::addCenteredTitleLabel(std::string identifier, std::string text) {
  titleBar_.push_back(TitleBarView{std::move(identifier), true, std::move(text)});
}

void SimOwnWindow::removeTitleBarSubview(std::size_t index) {
  if (index < titleBar_.size()) titleBar_.erase(titleBar_.begin() + static_cast<long>(index));
}

std::shared_ptr<Window> SimWindowServer::makeWindow(std::string name, const WindowStyle& style) {
  auto window = std::make_shared<SimOwnWindow>(*this, std::move(name), style);
  windows_.push_back(window.get());
  return window;
}

SimOwnWindow* SimWindowServer::find(const std::string& name) const {
  auto it = std::find_if(windows_.begin(), windows_.end(),
                         [&](const SimOwnWindow* w) { return w->name() == name; });
  return it == windows_.end() ? nullptr : *it;
}

void SimWindowServer::record(WindowRecord r) {
  records.push_back(r);
  if (onRecord) onRecord(records.back());
}

bool SimAppShell::sendAction(std::string_view action) {
  sentActions.emplace_back(action);
  return handledActions.contains(action);
}

}  // namespace orlune::platform::sim
