/*
 * Simulates other applications' windows for the accessibility service. SimAccessibility keeps a
 * window list per process id, plus that process's focused and main windows. addWindow creates
 * SimWindows that point back to it for the primary display's top edge and for the onEffect hook. A
 * SimWindow stores its frame y-up and converts to or from the top-left, y-down view on each read
 * and write, reporting every applied write. Windows hold a raw pointer to their SimAccessibility
 * and must not outlive it.
 */
#include "platform/sim/sim_accessibility.h"

namespace orlune::platform::sim {

SimWindow::SimWindow(const SimAccessibility& owner, ProcessID pid, std::string title, Rect frame,
                     std::optional<std::string> role)
    : frame(frame),
      roleValue(std::move(role)),
      owner_(&owner),
      pid_(pid),
      title_(std::move(title)) {}

double SimWindow::primaryMaxY() const {
  return owner_->primaryMaxY();
}

std::optional<Point> SimWindow::position() const {
  if (!geometryReadable) return std::nullopt;
  // With primaryMaxY 900 and a frame at (100,200) sized 300x400, maxY is 600, so the position is
  // (100,300).
  return Point{frame.minX(), primaryMaxY() - frame.maxY()};
}

std::optional<Size> SimWindow::size() const {
  if (!geometryReadable) return std::nullopt;
  return frame.size;
}

void SimWindow::setPosition(Point topLeft) {
  // The write is recorded even when the application ignores it, so a scenario sees both what was
  // asked and whether the window moved.
  writes.push_back("position");
  if (!acceptsWrites) return;
  // This is the inverse of position(): with primaryMaxY 900, a top-left y of 300 and height 400,
  // origin.y becomes 900-300-400=200.
  frame.origin = {topLeft.x, primaryMaxY() - topLeft.y - frame.height()};
  reportFrame();
}

void SimWindow::reportFrame() const {
  if (!owner_->onEffect) return;
  owner_->onEffect("window \"" + title_ + "\" frame " + describe(frame));
}

void SimWindow::setSize(Size size) {
  writes.push_back("size");
  if (!acceptsWrites) return;
  // A window keeps its top-left corner when resized.
  double top = frame.maxY();
  frame.size = size;
  // A frame at y 200 with height 400 has its top at 600; resized to height 100, its origin.y
  // becomes 500.
  frame.origin.y = top - size.height;
  reportFrame();
}

bool SimAccessibility::promptForTrust() {
  ++promptCount;
  if (onEffect) onEffect("accessibility permission prompt shown");
  // Prompting never changes trusted; it only counts and reports the prompt.
  return trusted;
}

const SimAccessibility::App* SimAccessibility::app(ProcessID pid) const {
  auto it = apps_.find(pid);
  return it == apps_.end() ? nullptr : &it->second;
}

AccessibilityElementPtr SimAccessibility::focusedWindow(ProcessID pid) const {
  const App* a = app(pid);
  return a ? a->focused : nullptr;
}

AccessibilityElementPtr SimAccessibility::mainWindow(ProcessID pid) const {
  const App* a = app(pid);
  return a ? a->main : nullptr;
}

std::vector<AccessibilityElementPtr> SimAccessibility::windows(ProcessID pid) const {
  const App* a = app(pid);
  if (!a) return {};
  // Each SimWindowPtr is converted to the base element pointer, in list order.
  return {a->windows.begin(), a->windows.end()};
}

SimWindowPtr SimAccessibility::addWindow(ProcessID pid, std::string title, Rect frame, bool focus,
                                         std::optional<std::string> role) {
  auto w = std::make_shared<SimWindow>(*this, pid, std::move(title), frame, std::move(role));
  // operator[] creates an empty entry for an unknown pid, as setFocusedWindow and setMainWindow
  // also do.
  App& a = apps_[pid];
  a.windows.push_back(w);
  // Without focus, the focused and main windows stay as they were.
  if (focus) a.focused = a.main = w;
  return w;
}

void SimAccessibility::setFocusedWindow(ProcessID pid, SimWindowPtr window) {
  apps_[pid].focused = std::move(window);
}

void SimAccessibility::setMainWindow(ProcessID pid, SimWindowPtr window) {
  apps_[pid].main = std::move(window);
}

std::vector<SimWindowPtr> SimAccessibility::windowsOf(ProcessID pid) const {
  const App* a = app(pid);
  return a ? a->windows : std::vector<SimWindowPtr>{};
}

SimWindowPtr SimAccessibility::window(ProcessID pid, std::string_view title) const {
  // Returns the first window with that title in list order, so a later window with the same title
  // is never found here.
  for (const auto& w : windowsOf(pid))
    if (w->title() == title) return w;
  return nullptr;
}

}  // namespace orlune::platform::sim
