/*
 * Simulates this program's own windows and the server that holds them: each SimOwnWindow keeps a
 * raw pointer to its server, and the server keeps raw window pointers that a window removes when
 * destroyed. Showing, hiding, minimising, frame changes and becoming key are stored as
 * WindowRecords and passed to onRecord; the server hit-tests mouse-downs, routes the rest of a
 * click to the pressed window, and sends keys to the key window.
 */
#include "platform/sim/sim_windows.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace orlune::platform::sim {

// A frame record starts with the word frame; a shown one reads, e.g., window main shown at (10,
// 20) size 300 x 200.
std::string describe(const WindowRecord& r) {
  const char* what = "frame";
  switch (r.kind) {
    case WindowRecord::Kind::shown:
      what = "shown";
      break;
    case WindowRecord::Kind::hidden:
      what = "hidden";
      break;
    case WindowRecord::Kind::key:
      what = "key";
      break;
    case WindowRecord::Kind::minimised:
      what = "minimised";
      break;
    case WindowRecord::Kind::restored:
      what = "restored";
      break;
    case WindowRecord::Kind::frame:
      break;
  }
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, " at (%g, %g) size %g x %g", r.frame.minX(), r.frame.minY(),
                r.frame.width(), r.frame.height());
  return "window " + r.window + " " + what + buffer;
}

SimOwnWindow::SimOwnWindow(SimWindowServer& server, std::string name, WindowStyle style)
    : server_(&server), name_(std::move(name)), style_(style) {}

SimOwnWindow::~SimOwnWindow() {
  // Clears the list entry and the key and pressed pointers, so none of them points at a destroyed
  // window.
  std::erase(server_->windows_, this);
  if (server_->key_ == this) server_->key_ = nullptr;
  if (server_->pressed_ == this) server_->pressed_ = nullptr;
}

void SimOwnWindow::setFrame(const Rect& frame, bool display) {
  (void)display;
  // Every call is counted and recorded, even with an unchanged frame, but only a new origin tells
  // observers of a move; display is not used.
  const bool moved = frame.origin != frame_.origin;
  frame_ = frame;
  ++frameChanges;
  server_->record({name_, WindowRecord::Kind::frame, frame_});
  if (moved) notifyDidMove();
}

void SimOwnWindow::orderFrontRegardless() {
  // The order index rises on every call, even for a visible window, so windowAt prefers this
  // window over others of its level.
  orderIndex_ = ++server_->nextOrder_;
  if (minimised_) return deminiaturize();
  if (visible_) return;
  visible_ = true;
  server_->record({name_, WindowRecord::Kind::shown, frame_});
}

void SimOwnWindow::makeKeyAndOrderFront() {
  orderFrontRegardless();
  // The key record is made only on a change; setKey tells the previous key window it resigned.
  if (server_->key_ != this) {
    server_->record({name_, WindowRecord::Kind::key, frame_});
    server_->setKey(this);
  }
}

void SimOwnWindow::orderOut() {
  // A minimised window counts as shown, so hiding it is recorded too.
  const bool wasShown = visible_ || minimised_;
  visible_ = minimised_ = false;
  if (wasShown) server_->record({name_, WindowRecord::Kind::hidden, frame_});
  if (server_->key_ == this) server_->setKey(nullptr);
}

void SimOwnWindow::miniaturize() {
  if (!visible_) return;
  visible_ = false;
  minimised_ = true;
  server_->record({name_, WindowRecord::Kind::minimised, frame_});
  if (server_->key_ == this) server_->setKey(nullptr);
}

void SimOwnWindow::deminiaturize() {
  if (!minimised_) return;
  minimised_ = false;
  visible_ = true;
  orderIndex_ = ++server_->nextOrder_;
  server_->record({name_, WindowRecord::Kind::restored, frame_});
}

void SimOwnWindow::performClose() {
  if (!style_.closable) return;
  // A close handler that answers false keeps the window open.
  if (shouldClose_ && !shouldClose_()) return;
  close();
}

void SimOwnWindow::close() {
  // Only orders the window out; it stays in the server's list until destroyed.
  orderOut();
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

std::vector<Window*> SimWindowServer::appWindows() const {
  return {windows_.begin(), windows_.end()};
}

SimOwnWindow* SimWindowServer::windowAt(Point point) const {
  auto level = [](const SimOwnWindow* w) {
    return std::max(w->style().level, w->style().floating ? 3 : 0);
  };
  SimOwnWindow* best = nullptr;
  for (auto* w : windows_) {
    if (!w->isVisible() || w->style().ignoresMouseEvents) continue;
    Rect f = w->frame();
    // Frames are half-open: a point on the right or top edge lies outside.
    if (point.x < f.minX() || point.x >= f.maxX() || point.y < f.minY() || point.y >= f.maxY())
      continue;
    // The highest level wins, floating lifting a window to at least 3, and ties go to the window
    // ordered front last: a floating window beats a normal one under the same point.
    if (!best || level(w) > level(best) ||
        (level(w) == level(best) && w->orderIndex() > best->orderIndex()))
      best = w;
  }
  return best;
}

bool SimWindowServer::takeMouse(const Event& event) {
  bool down = event.type == EventType::leftMouseDown || event.type == EventType::rightMouseDown ||
              event.type == EventType::otherMouseDown;
  // A down event hit-tests; any other mouse event goes to the window pressed last and ends the
  // press, so a release off the window still reaches it.
  SimOwnWindow* window = down ? windowAt(event.location) : std::exchange(pressed_, nullptr);
  if (!window) return false;
  if (down) pressed_ = window;
  Rect f = window->frame();
  // Local y runs down from the top edge: frame (100, 100) size 200 × 100 clicked at (150, 180)
  // gives (50, 20).
  Point local{event.location.x - f.minX(), f.maxY() - event.location.y};
  if (deliverMouse) deliverMouse(*window, event, local);
  return true;
}

SimOwnWindow* SimWindowServer::find(const std::string& name) const {
  auto it = std::find_if(windows_.begin(), windows_.end(),
                         [&](const SimOwnWindow* w) { return w->name() == name; });
  return it == windows_.end() ? nullptr : *it;
}

void SimWindowServer::setKey(SimOwnWindow* window) {
  SimOwnWindow* previous = std::exchange(key_, window);
  // No resign notice when the same window is made key again.
  if (previous && previous != window) previous->notifyDidResignKey();
}

void SimWindowServer::resignKeyWindow() {
  setKey(nullptr);
}

bool SimWindowServer::takeKey(const Event& event) {
  if (!key_) return false;
  if (deliverKey) deliverKey(*key_, event);
  return true;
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
