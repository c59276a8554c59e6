/*
 * Builds the simulated window server's list from the running applications and their accessibility
 * windows. numberOf gives each window a fixed number from its place in a list that only grows, and
 * onScreenWindows puts the frontmost application and each focused window first before describing
 * every window.
 */
#include "platform/sim/sim_window_list.h"

#include <algorithm>

#include "platform/sim/sim_accessibility.h"
#include "platform/sim/sim_workspace.h"

namespace orlune::platform::sim {
namespace {

bool sameWindow(const std::weak_ptr<SimWindow>& known, const std::shared_ptr<SimWindow>& w) {
  // Compares control blocks, so an expired entry never matches a newer window and numbers are
  // never reused.
  return !known.owner_before(w) && !w.owner_before(known);
}

}  // namespace

void SimWindowList::numberNewWindows() const {
  for (const auto& app : workspace_.runningApplications())
    for (const auto& w : accessibility_.windowsOf(app->processIdentifier()))
      if (std::none_of(numbered_.begin(), numbered_.end(),
                       [&](const auto& known) { return sameWindow(known, w); }))
        numbered_.push_back(w);
}

std::uint32_t SimWindowList::numberOf(const std::shared_ptr<SimWindow>& window) const {
  numberNewWindows();
  for (std::size_t i = 0; i < numbered_.size(); ++i)
    if (sameWindow(numbered_[i], window)) return firstWindowNumber + static_cast<std::uint32_t>(i);
  return 0;
}

std::optional<std::vector<Dictionary>> SimWindowList::onScreenWindows() const {
  if (!available) return std::nullopt;
  auto apps = workspace_.runningApplications();
  auto front = workspace_.frontmostApplication();
  // Stable, so the other applications keep their order behind the frontmost one.
  std::stable_partition(apps.begin(), apps.end(), [&](const auto& a) { return a == front; });

  std::vector<Dictionary> list;
  for (const auto& app : apps) {
    if (app->isHidden() || app->isTerminated()) continue;
    auto windows = accessibility_.windowsOf(app->processIdentifier());
    auto focused = accessibility_.focusedWindow(app->processIdentifier());
    std::stable_partition(windows.begin(), windows.end(),
                          [&](const auto& w) { return focused && w == focused; });
    for (const auto& w : windows) {
      Dictionary d{{window_info::number, static_cast<std::int64_t>(numberOf(w))},
                   {window_info::layer, 0},
                   {window_info::ownerPID, app->processIdentifier()},
                   {window_info::name, w->title()}};
      // The owner name is set only when the application has one.
      if (auto owner = app->localizedName()) d[window_info::ownerName] = *owner;
      list.push_back(std::move(d));
    }
  }
  return list;
}

}  // namespace orlune::platform::sim
