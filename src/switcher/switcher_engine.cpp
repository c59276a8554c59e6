/*
 * Keeps the switcher's list of regular running applications and its highlight in step with the
 * workspace. The constructor loads the persisted recents, sorts the live applications with the
 * frontmost first, records the frontmost one, and subscribes to activation, launch and termination
 * notifications on the main queue. An activation moves that application's entry to the front and
 * records it as recent. A launch or termination rebuilds the list, keeping the current order and
 * appending newcomers. step, move and select change the highlight; commit activates the
 * highlighted entry and clears the selection. Each entry's stableID serves both as its persisted
 * recency key and for matching a relaunched process to its old entry.
 */
#include "switcher/switcher_engine.h"

#include <algorithm>
#include <any>
#include <unordered_map>
#include <unordered_set>

#include "app/defaults.h"
#include "platform/defaults.h"
#include "platform/notifications.h"
#include "platform/services.h"
#include "platform/text.h"

namespace orlune::switcher {
namespace {

using platform::ActivationPolicy;
using platform::RunningApplication;
using platform::RunningApplicationPtr;
using Entry = SwitcherEngine::Entry;

// Shown for an application that reports neither a localized name nor a bundle identifier.
constexpr std::string_view noName = "\u2014";

// Falls back from the localized name to the bundle identifier and then to noName. runningApp
// compares against this same result to recognise an application that has no bundle.
std::string displayName(const RunningApplication& app) {
  if (auto name = app.localizedName()) return *name;
  if (auto bundle = app.bundleIdentifier()) return *bundle;
  return std::string(noName);
}

}  // namespace

// The process identifiers must be equal. After that, both bundle identifiers must be present and
// equal, or both absent with equal names. An entry with a bundle identifier and one without never
// match, even when they share a pid.
bool Entry::isSameApp(const Entry& other) const {
  if (id != other.id) return false;
  if (bundleIdentifier && other.bundleIdentifier)
    return *bundleIdentifier == *other.bundleIdentifier;
  if (!bundleIdentifier && !other.bundleIdentifier) return name == other.name;
  return false;
}

RunningApplicationPtr Entry::runningApp() const {
  // The utility entry never maps to a running application, so callers test isOrluneUtility before
  // relying on this.
  if (isOrluneUtility) return nullptr;
  auto app = platform::workspace().runningApplication(id);
  if (!app || app->isTerminated() || app->activationPolicy() != ActivationPolicy::regular)
    return nullptr;
  // The process identifier may since have been reused by another application.
  auto bundle = app->bundleIdentifier();
  // For example, an entry for bundle "x" whose pid now belongs to an application with bundle "y"
  // yields nullptr.
  if (bundleIdentifier) return bundle == bundleIdentifier ? app : nullptr;
  // A bundle-less entry matches only a bundle-less application that has the same display name.
  return !bundle && displayName(*app) == name ? app : nullptr;
}

SwitcherEngine::SwitcherEngine() {
  // A missing or unreadable key leaves the recents empty.
  recentAppIDs_ = platform::defaults()
                      .stringArray(settings::keys::switcherRecentApplications.key)
                      .value_or(std::vector<std::string>{});
  // Sorts the live list from scratch, with the frontmost first, instead of merging it with earlier
  // entries.
  rebuild(false);
  // makeEntry rejects this program's own process and non-regular applications; in those cases
  // nothing is recorded.
  if (auto front = platform::workspace().frontmostApplication()) {
    if (auto entry = makeEntry(*front)) recordRecent(*entry);
  }

  using Delivery = platform::NotificationCenter::Delivery;
  auto& center = platform::workspace().notificationCenter();
  // Each Subscription is stored in observers_, so observation lasts as long as the engine. The
  // handlers capture this.
  auto observe = [&](std::string_view name, std::function<void(const platform::Notification&)> f) {
    observers_.push_back(center.addObserver(std::string(name), nullptr, Delivery::mainQueue, f));
  };
  observe(platform::Workspace::didActivateApplication, [this](const platform::Notification& n) {
    // The handler ignores a payload that is not a RunningApplicationPtr, and also a null pointer.
    if (const auto* app = std::any_cast<RunningApplicationPtr>(&n.payload); app && *app)
      promote(*app);
  });
  // Launches and terminations rebuild while keeping the order, so an open switcher does not
  // reshuffle.
  observe(platform::Workspace::didLaunchApplication,
          [this](const platform::Notification&) { rebuild(true); });
  observe(platform::Workspace::didTerminateApplication,
          [this](const platform::Notification&) { rebuild(true); });
}

SwitcherEngine::~SwitcherEngine() = default;

// Rejects non-regular applications, terminated ones and this program's own process. For stableID
// it prefers the bundle identifier, then the bundle path, then "name:" plus the name. For example,
// "Foo" with neither of the first two gets "name:Foo".
std::optional<Entry> SwitcherEngine::makeEntry(const RunningApplication& app) {
  auto& workspace = platform::workspace();
  if (app.activationPolicy() != ActivationPolicy::regular || app.isTerminated() ||
      app.processIdentifier() == workspace.ownProcessIdentifier())
    return std::nullopt;
  Entry e;
  e.id = app.processIdentifier();
  e.bundleIdentifier = app.bundleIdentifier();
  e.name = displayName(app);
  e.icon = app.icon();
  if (!e.icon) e.icon = workspace.genericApplicationIcon();
  if (e.bundleIdentifier) {
    e.stableID = *e.bundleIdentifier;
  } else if (auto path = app.bundlePath()) {
    e.stableID = *path;
  } else {
    e.stableID = "name:" + e.name;
  }
  return e;
}

// Exists only when the callback is set and returns true. The entry uses this program's own pid,
// which makeEntry never lists, and a fixed stableID.
std::optional<Entry> SwitcherEngine::makeOrluneUtilityEntry() const {
  if (!shouldShowOrluneUtilityEntry || !shouldShowOrluneUtilityEntry()) return std::nullopt;
  auto& workspace = platform::workspace();
  Entry e;
  e.id = workspace.ownProcessIdentifier();
  e.stableID = std::string(orluneUtilityStableID);
  e.bundleIdentifier = workspace.mainBundleIdentifier();
  e.name = "orlune";
  e.icon = workspace.ownApplicationIcon();
  if (!e.icon) e.icon = workspace.genericApplicationIcon();
  e.isOrluneUtility = true;
  return e;
}

// Keeps the workspace's order. The utility entry, when present, comes last.
std::vector<Entry> SwitcherEngine::liveEntries() const {
  std::vector<Entry> live;
  for (const auto& app : platform::workspace().runningApplications()) {
    if (auto e = app ? makeEntry(*app) : std::nullopt) live.push_back(std::move(*e));
  }
  if (auto utility = makeOrluneUtilityEntry()) live.push_back(std::move(*utility));
  return live;
}

// Entries found in the recents sort by their index there, where a lower index means more recent,
// and they precede entries that are absent. Ties fall to a locale-aware, case-insensitive name
// comparison. For example, with recents ["b","a"], b sorts before a, and both sort before an
// unlisted c.
bool SwitcherEngine::compareByPersistedRecency(const Entry& a, const Entry& b) const {
  auto position = [&](const Entry& e) -> std::optional<std::ptrdiff_t> {
    auto it = std::ranges::find(recentAppIDs_, e.stableID);
    if (it == recentAppIDs_.end()) return std::nullopt;
    return it - recentAppIDs_.begin();
  };
  auto ia = position(a), ib = position(b);
  if (ia && ib && *ia != *ib) return *ia < *ib;
  if (ia && !ib) return true;
  if (ib && !ia) return false;
  return platform::text::localizedCaseInsensitiveCompare(a.name, b.name) < 0;
}

void SwitcherEngine::rebuild(bool keepingOrder) {
  auto live = liveEntries();
  if (!keepingOrder) {
    std::optional<std::int32_t> front;
    if (auto app = platform::workspace().frontmostApplication()) front = app->processIdentifier();
    // Frontmost first, then recency and name. Two entries that are both (or neither)
    // the frontmost one are ordered by the rest, so the ordering stays strict.
    std::ranges::stable_sort(live, [&](const Entry& a, const Entry& b) {
      // Without a frontmost application, recency and name alone decide the order.
      if (front) {
        bool aFront = a.id == *front, bFront = b.id == *front;
        if (aFront != bFront) return aFront;
      }
      return compareByPersistedRecency(a, b);
    });
    entries = std::move(live);
    return;
  }

  // Taken as an index into the current entries before they are replaced.
  const auto selected = validSelection();

  // Each process is an entry of its own, also when several run one application. An old
  // entry keeps its process while it runs; one whose process is gone takes a process of
  // the same application not otherwise listed (it was relaunched).
  std::unordered_map<std::int32_t, const Entry*> byPID;
  // The keys are views into live's strings, so live must stay unchanged while this map is in use.
  std::unordered_map<std::string_view, std::vector<const Entry*>> byStable;
  for (const auto& e : live) {
    // emplace keeps the first entry when a pid appears twice.
    byPID.emplace(e.id, &e);
    byStable[e.stableID].push_back(&e);  // in live order
  }
  std::unordered_set<std::int32_t> usedPIDs;
  // First pass: an old entry keeps its process when that pid still runs the same application.
  // usedPIDs stops two old entries from claiming one process.
  const auto& current = *entries;
  std::vector<const Entry*> matched(current.size(), nullptr);
  for (std::size_t i = 0; i < current.size(); ++i) {
    auto pid = byPID.find(current[i].id);
    if (pid != byPID.end() && pid->second->isSameApp(current[i]) &&
        usedPIDs.insert(pid->second->id).second)
      matched[i] = pid->second;
  }
  // Second pass: each unmatched old entry takes the first unclaimed live process with its
  // stableID. For example, an old entry with pid 100 for "x" becomes pid 200 when 200 runs "x" and
  // is unclaimed, and it keeps its position.
  for (std::size_t i = 0; i < current.size(); ++i) {
    if (matched[i]) continue;
    auto it = byStable.find(current[i].stableID);
    if (it == byStable.end()) continue;
    for (const Entry* candidate : it->second) {
      if (usedPIDs.insert(candidate->id).second) {
        matched[i] = candidate;
        break;
      }
    }
  }
  // The highlight goes with its entry: to the process that kept or took its place, and
  // nowhere when it was dropped, though other processes of its application still run.
  std::optional<std::int64_t> nextSelection;
  std::vector<Entry> next;
  // Unmatched old entries are dropped, and the selection follows its entry. For example, with
  // [A,B,C], C selected and B dropped, the result is [A,C] with selection 1.
  for (std::size_t i = 0; i < current.size(); ++i) {
    if (!matched[i]) continue;
    if (selected == i) nextSelection = static_cast<std::int64_t>(next.size());
    next.push_back(*matched[i]);
  }
  // Live processes that no old entry claimed are sorted by recency and then name, and appended
  // after the kept entries.
  std::vector<Entry> newcomers;
  for (const auto& e : live) {
    if (!usedPIDs.contains(e.id)) newcomers.push_back(e);
  }
  std::ranges::stable_sort(
      newcomers, [&](const Entry& a, const Entry& b) { return compareByPersistedRecency(a, b); });
  next.insert(next.end(), std::make_move_iterator(newcomers.begin()),
              std::make_move_iterator(newcomers.end()));

  entries = std::move(next);
  // An absent selection, either because none was valid or because its entry was dropped, leaves
  // the switcher hidden according to isVisible.
  selection = nextSelection;
}

void SwitcherEngine::putInFront(Entry front) {
  // Other processes of the same application stay; an entry of the application whose
  // process has ended (it was relaunched) goes.
  std::vector<Entry> next{front};
  for (const auto& e : *entries) {
    // Removes the front process's old entry so that it appears only once.
    if (e.id == front.id) continue;
    // The utility entry has no running application, so it is never dropped by this rule.
    if (e.stableID == front.stableID && !e.isOrluneUtility && !e.runningApp()) continue;
    next.push_back(e);
  }
  entries = std::move(next);
}

void SwitcherEngine::promote(const RunningApplicationPtr& app) {
  // A regular application goes to the front and into the recents.
  if (auto e = makeEntry(*app)) {
    putInFront(*e);
    recordRecent(*e);
    // The index stays, not the highlighted application.
    if (selection->has_value()) {
      auto last = std::max<std::int64_t>(static_cast<std::int64_t>(entries->size()) - 1, 0);
      selection = std::min(last, **selection);
    }
    return;
  }
  // Another process that is not regular or has ended is handled by a rebuild that keeps the order.
  if (app->processIdentifier() != platform::workspace().ownProcessIdentifier()) {
    rebuild(true);
    return;
  }
  // This program itself was activated. The utility entry goes to the front when it should be
  // shown. Otherwise the rebuild finds no live utility entry and drops the old one.
  if (auto utility = makeOrluneUtilityEntry()) {
    putInFront(std::move(*utility));
  } else {
    rebuild(true);
  }
}

// Moves the stableID to the front, keeping it unique and capping the list at maxPersistedRecents,
// then writes it out on every call. For example, recording "b" in ["a","b","c"] gives
// ["b","a","c"].
void SwitcherEngine::recordRecent(const Entry& entry) {
  std::erase(recentAppIDs_, entry.stableID);
  recentAppIDs_.insert(recentAppIDs_.begin(), entry.stableID);
  if (recentAppIDs_.size() > maxPersistedRecents) recentAppIDs_.resize(maxPersistedRecents);
  platform::defaults().set(settings::keys::switcherRecentApplications.key,
                           platform::stringArrayValue(recentAppIDs_));
}

// A modulo that never returns a negative result. With n=4, -1 gives 3 and 5 gives 1. An empty list
// gives 0.
std::int64_t SwitcherEngine::wrap(std::int64_t index) const {
  auto n = static_cast<std::int64_t>(entries->size());
  if (n == 0) return 0;
  auto r = index % n;
  return r < 0 ? r + n : r;
}

// A negative index or one past the end counts as no selection.
std::optional<std::size_t> SwitcherEngine::validSelection() const {
  const auto& current = *selection;
  if (!current || *current < 0 || static_cast<std::size_t>(*current) >= entries->size())
    return std::nullopt;
  return static_cast<std::size_t>(*current);
}

// Rebuilds first, so the count and indices reflect the live processes.
void SwitcherEngine::step(bool forward) {
  rebuild(true);
  auto n = static_cast<std::int64_t>(entries->size());
  if (n == 0) return;
  std::int64_t next;
  if (selection->has_value()) {
    next = wrap(**selection + (forward ? 1 : -1));
  } else {
    // Opening the switcher highlights the entry after the frontmost one when going forward, or the
    // last entry when going back. For example, with n=5 these are 1 and 4; a single entry gives 0.
    next = n < 2 ? 0 : (forward ? 1 : n - 1);
  }
  selection = next;
}

void SwitcherEngine::move(std::int64_t by) {
  auto n = static_cast<std::int64_t>(entries->size());
  // Works only while the switcher is shown.
  if (!selection->has_value() || n == 0) return;
  // Reduced first, so that no delta can overflow the sum.
  selection = wrap(**selection + by % n);
}

void SwitcherEngine::select(std::int64_t index) {
  // An index out of range is ignored. A valid one also makes the switcher visible.
  if (index >= 0 && static_cast<std::size_t>(index) < entries->size()) selection = index;
}

bool SwitcherEngine::commit() {
  rebuild(true);
  auto i = validSelection();
  // Without a valid selection, the switcher hides and the call reports that nothing was activated.
  if (!i) {
    selection = std::nullopt;
    return false;
  }
  // Copied, because putInFront and rebuild replace entries.
  Entry chosen = (*entries)[*i];
  if (chosen.isOrluneUtility) {
    if (activateOrluneUtilityWindows) activateOrluneUtilityWindows();
    if (auto utility = makeOrluneUtilityEntry()) {
      putInFront(std::move(*utility));
    } else {
      rebuild(true);
    }
    selection = std::nullopt;
    return true;
  }
  // The process has ended or its pid was reused. The list is refreshed, and the call reports that
  // nothing was activated.
  auto app = chosen.runningApp();
  if (!app) {
    rebuild(true);
    selection = std::nullopt;
    return false;
  }
  app->activate(RunningApplication::activateAllWindows);
  // Reorders the list at once instead of waiting for the activation notification. A later promote
  // of the same process simply keeps it in front.
  promote(app);
  selection = std::nullopt;
  return true;
}

void SwitcherEngine::cancel() {
  selection = std::nullopt;
}

// Changes neither the list nor the selection.
void SwitcherEngine::hideSelected() {
  auto i = validSelection();
  if (!i || (*entries)[*i].isOrluneUtility) return;
  if (auto app = (*entries)[*i].runningApp()) app->hide();
}

// Drops the entry at once, whether or not the process has ended. A later rebuild lists it again as
// a newcomer if its process still runs.
void SwitcherEngine::quitSelected() {
  auto i = validSelection();
  if (!i) return;
  auto next = *entries;
  const Entry& chosen = next[*i];
  if (chosen.isOrluneUtility) {
    if (closeOrluneUtilityWindows) closeOrluneUtilityWindows();
  } else if (auto app = chosen.runningApp()) {
    app->terminate();
  }
  next.erase(next.begin() + static_cast<std::ptrdiff_t>(*i));
  bool empty = next.empty();
  auto last = static_cast<std::int64_t>(next.size()) - 1;
  entries = std::move(next);
  if (empty) {
    selection = std::nullopt;
  } else {
    // The highlight stays at the same index, clamped to the end. For example, quitting index 2 of
    // 3 leaves index 1 selected.
    selection = std::min(last, static_cast<std::int64_t>(*i));
  }
}

}  // namespace orlune::switcher
