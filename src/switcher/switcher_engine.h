#pragma once
// The model of the Command-Tab switcher: the switchable applications in most-recently-
// used order, the highlighted entry while the switcher is shown, and the persisted
// recents that order applications the engine has not yet seen activated.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/image.h"
#include "platform/observable.h"
#include "platform/subscription.h"
#include "platform/workspace.h"

namespace orlune::switcher {

class SwitcherEngine {
 public:
  struct Entry {
    std::int32_t id = 0;   // process identifier
    std::string stableID;  // survives a relaunch
    std::optional<std::string> bundleIdentifier;
    std::string name;
    platform::Image icon;
    bool isOrluneUtility = false;

    // Entries are the same entry when their processes are.
    friend bool operator==(const Entry& a, const Entry& b) { return a.id == b.id; }
    bool isSameApp(const Entry& other) const;
    // The live application behind the entry, unless it is gone or its process
    // identifier now belongs to another application. Absent for the utility entry.
    platform::RunningApplicationPtr runningApp() const;
  };

  static constexpr std::size_t maxPersistedRecents = 50;
  static constexpr std::string_view orluneUtilityStableID = "orlune:utility-windows";

  // Loads the recents, lists the running applications (frontmost first), records the
  // frontmost one and starts following the workspace.
  SwitcherEngine();
  ~SwitcherEngine();
  SwitcherEngine(const SwitcherEngine&) = delete;
  SwitcherEngine& operator=(const SwitcherEngine&) = delete;

  platform::Observable<std::vector<Entry>> entries;
  // Absent: the switcher is hidden.
  platform::Observable<std::optional<std::int64_t>> selection;

  // Whether the program's own windows are open, bring them forward, close them.
  std::function<bool()> shouldShowOrluneUtilityEntry;
  std::function<void()> activateOrluneUtilityWindows;
  std::function<void()> closeOrluneUtilityWindows;

  bool isVisible() const { return selection->has_value(); }

  void step(bool forward);
  void move(std::int64_t by);
  void select(std::int64_t index);
  // True when an application (or the program's own windows) was activated.
  bool commit();
  void cancel();
  void hideSelected();
  void quitSelected();

 private:
  void rebuild(bool keepingOrder);
  void promote(const platform::RunningApplicationPtr& app);
  void recordRecent(const Entry& entry);
  static std::optional<Entry> makeEntry(const platform::RunningApplication& app);
  std::optional<Entry> makeOrluneUtilityEntry() const;
  std::vector<Entry> liveEntries() const;
  bool compareByPersistedRecency(const Entry& a, const Entry& b) const;
  std::int64_t wrap(std::int64_t index) const;
  // entries = [front] followed by the other entries, less those of its application whose
  // process has ended.
  void putInFront(Entry front);
  // The selected index when it lies inside the list.
  std::optional<std::size_t> validSelection() const;

  std::vector<platform::Subscription> observers_;
  std::vector<std::string> recentAppIDs_;
};

}  // namespace orlune::switcher
