/*
 * Tests SwitcherEngine against a simulated desktop. Each test launches, activates and quits
 * simulated applications, creates an engine, and checks its entries, its selection and the recents
 * it writes to defaults. The fixture gives each application the bundle identifier "com." plus its
 * name. settle() delivers the queued workspace notifications that the engine follows between
 * calls. Stepping and selecting set a selection; commit, cancel and quitting the only entry leave
 * it empty, which is how a hidden switcher reads.
 */
#include "switcher/switcher_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>

#include "app/defaults.h"
#include "platform/text.h"
#include "support/sim_fixture.h"

namespace orlune::switcher {
namespace {

using platform::sim::AppTraits;
using platform::sim::SimApplication;
using Names = std::vector<std::string>;
using Selection = std::optional<std::int64_t>;

// The recents are stored as an array of bundle identifiers under this key.
constexpr auto recentsKey = settings::keys::switcherRecentApplications.key;

AppTraits app(std::string name, std::optional<std::string> bundle = std::nullopt) {
  AppTraits traits;
  traits.name = std::move(name);
  traits.bundleIdentifier = std::move(bundle);
  return traits;
}

template <class F>
AppTraits appWith(std::string name, F&& adjust) {
  // appWith is for applications that need one more trait beyond a name.
  AppTraits traits = app(std::move(name));
  adjust(traits);
  return traits;
}

class SwitcherEngineTest : public testing::SimDesktopTest {
 protected:
  // Sets one locale for every test in the fixture, so the expected name orders are checked under
  // the same locale on every machine.
  SwitcherEngineTest() { platform::text::setCurrentLocale("en_US"); }

  // Applications are activated by default, so each one launched becomes frontmost in turn.
  std::shared_ptr<SimApplication> launch(const std::string& name, bool activate = true) {
    return desktop.workspace.launch(app(name, "com." + name), activate);
  }
  void launchAll(const Names& names) {
    for (const auto& n : names) launch(n);
    desktop.dispatch.runUntilIdle();
  }
  SwitcherEngine& start() {
    // A new engine reads the workspace and recents as they are at this moment. Tests that call
    // start before launching instead exercise how it follows notifications.
    engine = std::make_unique<SwitcherEngine>();
    return *engine;
  }
  Names names() const {
    Names out;
    for (const auto& e : *engine->entries) out.push_back(e.name);
    return out;
  }
  // A missing key reads as an empty list.
  Names recents() const { return desktop.defaults.stringArray(recentsKey).value_or(Names{}); }
  void settle() { desktop.dispatch.runUntilIdle(); }

  std::unique_ptr<SwitcherEngine> engine;
};

// Traced order: Echo as frontmost, then the stored recents in their order (Cherry, Banana), then
// the rest by name regardless of case (apple before delta). The recents are written back with the
// frontmost in front.
TEST_F(SwitcherEngineTest, StartsWithTheFrontmostThenRecentsThenNames) {
  desktop.defaults.set(recentsKey, platform::stringArrayValue({"com.Cherry", "com.Banana"}));
  launchAll({"delta", "Banana", "Cherry", "apple", "Echo"});  // Echo is frontmost
  start();
  EXPECT_EQ(names(), (Names{"Echo", "Cherry", "Banana", "apple", "delta"}));
  EXPECT_EQ(recents(), (Names{"com.Echo", "com.Cherry", "com.Banana"}));
  EXPECT_EQ(*engine->selection, std::nullopt);
}

// The array holding 7 is rejected as a whole, so Banana gets no recent place and falls after apple
// by name. The recents then start over with only the frontmost.
TEST_F(SwitcherEngineTest, FrontmostAmongRecentsAndMalformedRecents) {
  desktop.defaults.set(recentsKey, platform::Array{"com.Banana", 7});
  launchAll({"Banana", "Cherry", "apple"});
  desktop.workspace.activate(desktop.workspace.find("Cherry")->processIdentifier());
  start();
  // A list holding a number reads as no recents at all.
  EXPECT_EQ(names(), (Names{"Cherry", "apple", "Banana"}));
  EXPECT_EQ(recents(), (Names{"com.Cherry"}));
}

TEST_F(SwitcherEngineTest, OpeningIndexDependsOnCountAndDirection) {
  struct Case {
    int apps;
    bool forward;
    Selection expected;
  } cases[] = {{0, true, std::nullopt}, {1, true, 0}, {1, false, 0}, {2, true, 1},
               {2, false, 1},           {5, true, 1}, {5, false, 4}};
  for (const auto& c : cases) {
    // Each case installs its own desktop over the fixture's, so the engine sees exactly c.apps
    // applications. Stepping forward opens on the entry after the front one and stepping back
    // opens on the last; for example, 5 backward gives 4, and one application gives 0 either way.
    platform::sim::SimDesktop local;
    local.install();
    for (int i = 0; i < c.apps; ++i) local.workspace.launch(app("App" + std::to_string(i)));
    local.dispatch.runUntilIdle();
    SwitcherEngine e;
    e.step(c.forward);
    EXPECT_EQ(*e.selection, c.expected) << c.apps << (c.forward ? " forward" : " backward");
  }
}

TEST_F(SwitcherEngineTest, StepsAndMovesWrapAround) {
  launchAll({"A", "B", "C"});
  auto& e = start();
  std::vector<Selection> seen;
  auto subscription = e.selection.subscribe([&](const Selection& s) { seen.push_back(s); });

  e.move(1);  // hidden: nothing
  EXPECT_EQ(*e.selection, std::nullopt);
  // The first step shows the switcher at 1, the next goes to 2, and the third wraps to 0.
  e.step(true);
  e.step(true);
  e.step(true);
  EXPECT_EQ(*e.selection, 0);
  e.step(false);
  EXPECT_EQ(*e.selection, 2);
  // The expected results match adding max % 3 and min % 3: from 2, adding 1 wraps to 0, and from
  // 0, adding -2 wraps to 1.
  e.move(std::numeric_limits<std::int64_t>::max());  // max % 3 == 1
  EXPECT_EQ(*e.selection, 0);
  e.move(std::numeric_limits<std::int64_t>::min());  // min % 3 == -2
  EXPECT_EQ(*e.selection, 1);
  // Both indexes are out of range and ignored, so the selection stays at 1.
  e.select(-1);
  e.select(3);
  EXPECT_EQ(*e.selection, 1);
  e.cancel();
  e.cancel();
  // Every assignment is heard, unchanged values included.
  EXPECT_EQ(seen.back(), std::nullopt);
  EXPECT_EQ(seen[seen.size() - 2], std::nullopt);

  e.select(2);  // selecting shows the switcher even while hidden
  EXPECT_EQ(*e.selection, 2);
}

TEST_F(SwitcherEngineTest, MoveBackwardWithTwoEntries) {
  launchAll({"A", "B"});
  auto& e = start();
  e.select(0);
  // -3 % 2 is -1, and 0 - 1 wraps to 1.
  e.move(-3);
  EXPECT_EQ(*e.selection, 1);
}

TEST_F(SwitcherEngineTest, RelaunchedApplicationKeepsItsPlaceUnderItsNewProcess) {
  // The engine starts before the launches, so it learns of them from notifications, in the
  // activation order C, B, A.
  auto& e = start();
  launchAll({"A", "B", "C"});
  ASSERT_EQ(names(), (Names{"C", "B", "A"}));
  auto old = desktop.workspace.find("B");
  desktop.workspace.quit(old->processIdentifier());
  auto relaunched = launch("B", /*activate=*/false);
  // The step refreshes the list: the new B takes the old B's place at 1 even though it was not
  // activated.
  e.step(true);
  EXPECT_EQ(names(), (Names{"C", "B", "A"}));
  EXPECT_EQ((*e.entries)[1].id, relaunched->processIdentifier());
  EXPECT_NE(relaunched->processIdentifier(), old->processIdentifier());
  EXPECT_EQ(*e.selection, 1);
  settle();  // the termination and launch notifications change nothing further
  EXPECT_EQ(names(), (Names{"C", "B", "A"}));
  EXPECT_EQ(*e.selection, 1);
}

TEST_F(SwitcherEngineTest, EachProcessOfOneApplicationIsAnEntryOfItsOwn) {
  auto& workspace = desktop.workspace;
  auto first = workspace.launch(app("Term", "com.Term"), true);
  launch("A");
  auto second = workspace.launch(app("Term", "com.Term"), true);
  settle();
  auto& e = start();
  auto ids = [&] {
    std::vector<std::int32_t> out;
    for (const auto& entry : *e.entries) out.push_back(entry.id);
    return out;
  };
  auto a = workspace.find("A")->processIdentifier();
  const std::int32_t one = first->processIdentifier(), two = second->processIdentifier();
  // Each activating launch goes to the front, which gives the second Term, then A, then the first
  // Term.
  EXPECT_EQ(ids(), (std::vector<std::int32_t>{two, a, one}));

  // Activating one process and then the other moves each to the front.
  workspace.activate(one);
  settle();
  EXPECT_EQ(ids(), (std::vector<std::int32_t>{one, two, a}));
  e.step(true);
  EXPECT_EQ(*e.selection, 1);
  // Committing index 1 activates the second Term and moves it to the front.
  EXPECT_TRUE(e.commit());
  EXPECT_TRUE(second->isActive());
  EXPECT_EQ(ids(), (std::vector<std::int32_t>{two, one, a}));

  // A refresh keeps each process at its place and the highlight on its process.
  e.step(true);
  e.step(true);
  EXPECT_EQ(*e.selection, 2);
  e.step(false);
  EXPECT_EQ(ids(), (std::vector<std::int32_t>{two, one, a}));
  EXPECT_EQ(*e.selection, 1);
  e.cancel();

  // One of them ends and the application is relaunched: the new process takes the
  // place of the one that ended, the other keeps its own.
  workspace.quit(two);
  auto third = workspace.launch(app("Term", "com.Term"), false);
  e.step(true);
  EXPECT_EQ(ids(), (std::vector<std::int32_t>{third->processIdentifier(), one, a}));
}

TEST_F(SwitcherEngineTest, NewcomersFollowRecentsThenNamesWithoutRegardToCase) {
  // Zed is frontmost when the engine starts. Banana and apple are never activated, so they are
  // appended by name regardless of case, and nothing shows.
  launchAll({"Zed"});
  auto& e = start();
  launch("Banana", false);
  launch("apple", false);
  settle();
  EXPECT_EQ(names(), (Names{"Zed", "apple", "Banana"}));
  EXPECT_EQ(*e.selection, std::nullopt);
}

TEST_F(SwitcherEngineTest, StableIdentitiesAndNames) {
  // The expected pairs are traced here. A bundle path is the stable ID. With no bundle, the stable
  // ID is "name:" plus the name, and an empty name shows as an em dash. A nameless application
  // with a bundle identifier uses that identifier for both. The accessory Agent gets no entry, so
  // four remain.
  desktop.workspace.launch(appWith("Tool", [](AppTraits& a) { a.bundlePath = "/opt/Tool.app"; }));
  desktop.workspace.launch(appWith("script", [](AppTraits& a) { a.hasBundle = false; }));
  desktop.workspace.launch(appWith("", [](AppTraits& a) { a.hasBundle = false; }));
  desktop.workspace.launch(app("", "com.nameless"));
  desktop.workspace.launch(
      appWith("Agent", [](AppTraits& a) { a.policy = platform::ActivationPolicy::accessory; }));
  settle();
  auto& e = start();
  std::vector<std::pair<std::string, std::string>> seen;
  for (const auto& entry : *e.entries) seen.emplace_back(entry.stableID, entry.name);
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::string>>{
                      {"/opt/Tool.app", "Tool"},
                      {"com.nameless", "com.nameless"},
                      {"name:script", "script"},
                      {"name:\u2014", "\u2014"},
                  }));
  // Every entry has an icon, bundled or not.
  for (const auto& entry : *e.entries) EXPECT_FALSE(entry.icon.isNull());
}

TEST_F(SwitcherEngineTest, SameAppNeedsTheSameProcessAndIdentity) {
  auto entry = [](std::int32_t id, std::string stable, std::optional<std::string> bundle,
                  std::string name) {
    SwitcherEngine::Entry e;
    e.id = id;
    e.stableID = std::move(stable);
    e.bundleIdentifier = std::move(bundle);
    e.name = std::move(name);
    return e;
  };
  auto a = entry(1, "x", "com.a", "A");
  auto renamed = entry(1, "y", "com.a", "Other");
  auto otherBundle = entry(1, "x", "com.b", "A");
  auto noBundle = entry(1, "x", std::nullopt, "A");
  auto noBundleSameName = entry(1, "z", std::nullopt, "A");
  auto otherPid = entry(2, "x", "com.a", "A");
  // With both bundled, the same process and bundle identifier are enough, whatever the stable ID
  // and name. With both unbundled, the stable IDs x and z differ and the names still match. One of
  // each never matches, in either direction.
  EXPECT_TRUE(a.isSameApp(renamed));
  EXPECT_FALSE(a.isSameApp(otherBundle));
  EXPECT_FALSE(a.isSameApp(noBundle));
  EXPECT_FALSE(noBundle.isSameApp(a));
  EXPECT_TRUE(noBundle.isSameApp(noBundleSameName));
  EXPECT_FALSE(a.isSameApp(otherPid));
  EXPECT_TRUE(a == otherBundle);  // equality is the process alone
}

TEST_F(SwitcherEngineTest, CommitActivatesTheChosenApplication) {
  auto& e = start();
  launchAll({"A", "B", "C"});
  e.step(true);
  ASSERT_EQ((*e.entries)[1].name, "B");
  // Writes to the recents key are counted from here on: one from the commit and one from the
  // activation notification that settle delivers.
  int recentsWrites = 0;
  desktop.defaults.setWriteObserver([&](std::string_view key, const auto&) {
    if (key == recentsKey) ++recentsWrites;
  });
  EXPECT_TRUE(e.commit());
  EXPECT_EQ(*e.selection, std::nullopt);
  EXPECT_EQ(names(), (Names{"B", "C", "A"}));
  EXPECT_EQ(desktop.workspace.frontmostApplication()->localizedName(), "B");
  EXPECT_EQ(recents().front(), "com.B");
  settle();
  EXPECT_EQ(names(), (Names{"B", "C", "A"}));
  // The activation that follows writes the unchanged recents again.
  EXPECT_EQ(recentsWrites, 2);

  // After the commit the switcher is hidden, so a second commit does nothing and answers false.
  EXPECT_FALSE(e.commit());  // hidden
  EXPECT_EQ(*e.selection, std::nullopt);
}

TEST_F(SwitcherEngineTest, QuittingRemovesTheEntryAndMovesTheHighlight) {
  auto& e = start();
  launchAll({"A", "B", "C"});
  // Stepping back from hidden highlights the last entry, A at 2. Quitting removes it at once, and
  // the highlight moves to the new last entry, 1.
  e.step(false);  // the last entry
  e.quitSelected();
  EXPECT_EQ(names(), (Names{"C", "B"}));
  EXPECT_EQ(*e.selection, 1);
  EXPECT_TRUE(desktop.workspace.find("A") == nullptr);

  // An application that refuses stays running and comes back as a newcomer.
  auto stubborn =
      desktop.workspace.launch(appWith("Stubborn", [](AppTraits& a) { a.refusesToQuit = true; }));
  settle();
  e.select(0);
  e.quitSelected();
  EXPECT_EQ(names(), (Names{"C", "B"}));
  EXPECT_EQ(*e.selection, 0);
  e.step(true);
  EXPECT_EQ(names(), (Names{"C", "B", "Stubborn"}));
}

TEST_F(SwitcherEngineTest, QuittingTheOnlyEntryHidesTheSwitcher) {
  launchAll({"A"});
  auto& e = start();
  e.step(true);
  e.quitSelected();
  EXPECT_TRUE(e.entries->empty());
  EXPECT_EQ(*e.selection, std::nullopt);
  // B is launched without settling, so the engine does not know it. With nothing selected,
  // quitting and hiding touch no application.
  auto survivor = launch("B", false);
  e.quitSelected();  // nothing selected: nothing happens
  e.hideSelected();
  EXPECT_TRUE(e.entries->empty()) << "no refresh";
  EXPECT_EQ(*e.selection, std::nullopt);
  EXPECT_FALSE(survivor->isHidden());
  EXPECT_FALSE(survivor->isTerminated());
}

TEST_F(SwitcherEngineTest, AReusedProcessIdentifierNeverReachesTheNewProcess) {
  const AppTraits newcomers[] = {app("Impostor", "com.Impostor"), app("Nameless")};
  // The engine is replaced on each pass, and the cleanup at the end quits both processes so the
  // next newcomer starts from an empty workspace.
  for (const auto& traits : newcomers) {
    SCOPED_TRACE(traits.name);
    launchAll({"A", "B"});
    auto& e = start();
    e.step(true);
    ASSERT_EQ((*e.entries)[1].name, "A");
    // A ends and its identifier goes to a new process before the switcher refreshes.
    auto pid = desktop.workspace.find("A")->processIdentifier();
    desktop.workspace.quit(pid);
    desktop.workspace.reuseProcessIdentifier(pid);
    auto impostor = desktop.workspace.launch(traits, false);
    ASSERT_EQ(impostor->processIdentifier(), pid);
    ASSERT_EQ((*e.entries)[1].id, pid);

    // The stale entry still carries the reused pid, but it finds no running application, so the
    // hide and quit below leave the impostor alone. The quit only drops the entry.
    EXPECT_EQ((*e.entries)[1].runningApp(), nullptr);
    e.hideSelected();
    EXPECT_FALSE(impostor->isHidden());
    e.quitSelected();
    EXPECT_FALSE(impostor->isTerminated());
    EXPECT_EQ(names(), (Names{"B"}));
    for (const auto& name : {"B", traits.name.c_str()})
      desktop.workspace.quit(desktop.workspace.find(name)->processIdentifier());
    settle();
  }
}

TEST_F(SwitcherEngineTest, HideSelectedHidesWithoutChangingTheList) {
  auto& e = start();
  launchAll({"A", "B"});
  e.step(true);
  e.hideSelected();
  EXPECT_TRUE(desktop.workspace.find("A")->isHidden());
  EXPECT_EQ(names(), (Names{"B", "A"}));
  EXPECT_EQ(*e.selection, 1);
}

// Each of the 51 launches activates its application. The recents keep 50, newest first, so App0 is
// the one dropped.
TEST_F(SwitcherEngineTest, TheFiftyFirstApplicationPushesOutTheOldest) {
  auto& e = start();
  for (int i = 0; i < 51; ++i) launch("App" + std::to_string(i));
  settle();
  auto stored = recents();
  ASSERT_EQ(stored.size(), SwitcherEngine::maxPersistedRecents);
  EXPECT_EQ(stored.front(), "com.App50");
  EXPECT_EQ(stored.back(), "com.App1");

  // Reactivating an application already in the recents moves it to the front without a second
  // copy, and the count stays 50.
  desktop.workspace.activate(desktop.workspace.find("App10")->processIdentifier());
  settle();
  stored = recents();
  EXPECT_EQ(stored.size(), 50u);
  EXPECT_EQ(stored.front(), "com.App10");
  EXPECT_EQ(std::count(stored.begin(), stored.end(), "com.App10"), 1);
  EXPECT_EQ(e.entries->front().name, "App10");
}

TEST_F(SwitcherEngineTest, ChangesDuringASwitch) {
  auto& e = start();
  launchAll({"A", "B", "C", "D"});  // D C B A
  e.step(true);
  e.step(true);  // B at 2

  // A newcomer is appended at the end and the selection index does not change.
  launch("E", false);
  settle();
  EXPECT_EQ(names(), (Names{"D", "C", "B", "A", "E"}));
  EXPECT_EQ(*e.selection, 2);

  // C ended in front of B, so the highlight follows B from 2 to 1.
  desktop.workspace.quit(desktop.workspace.find("C")->processIdentifier());
  settle();
  EXPECT_EQ(names(), (Names{"D", "B", "A", "E"}));
  EXPECT_EQ(*e.selection, 1);  // still B

  // An activation reorders the list; the highlight keeps its index.
  desktop.workspace.activate(desktop.workspace.find("A")->processIdentifier());
  settle();
  // The index is kept, so the highlight now rests on D, which is why D's quit below clears it.
  EXPECT_EQ(names(), (Names{"A", "D", "B", "E"}));
  EXPECT_EQ(*e.selection, 1);

  desktop.workspace.quit(desktop.workspace.find("D")->processIdentifier());
  settle();
  EXPECT_EQ(*e.selection, std::nullopt);  // the highlighted application quit
  EXPECT_FALSE(e.commit());
}

// Three processes of one application, front to back, the middle one highlighted: one of
// them ends during the switch, and the switch is committed.
struct ProcessEnds {
  const char* name;
  std::size_t ends;               // the process that ends
  std::vector<std::size_t> left;  // the entries after it, as processes
  Selection selection;            // the highlight after it
  bool activates;                 // what the commit answers
  std::size_t front;              // the process in front after the commit
};
// googletest prints the parameter with this function, so a failing case is shown by its name.
void PrintTo(const ProcessEnds& c, std::ostream* out) {
  *out << c.name;
}

class SwitcherProcessEndsTest : public SwitcherEngineTest,
                                public ::testing::WithParamInterface<ProcessEnds> {};

TEST_P(SwitcherProcessEndsTest, TakesOnlyItsOwnHighlight) {
  const ProcessEnds& c = GetParam();
  auto& e = start();
  std::vector<std::int32_t> terms;
  // Each launch activates its Term and is inserted at the front, so terms lists the processes in
  // the engine's front-to-back order.
  for (int i = 0; i < 3; ++i)
    terms.insert(terms.begin(),
                 desktop.workspace.launch(app("Term", "com.Term"))->processIdentifier());
  settle();
  auto ids = [&] {
    std::vector<std::int32_t> out;
    for (const auto& entry : *e.entries) out.push_back(entry.id);
    return out;
  };
  ASSERT_EQ(ids(), terms);
  e.step(true);
  ASSERT_EQ(*e.selection, 1);

  desktop.workspace.quit(terms[c.ends]);
  settle();
  std::vector<std::int32_t> left;
  for (auto i : c.left) left.push_back(terms[i]);
  EXPECT_EQ(ids(), left);
  EXPECT_EQ(*e.selection, c.selection);

  EXPECT_EQ(e.commit(), c.activates);
  EXPECT_EQ(*e.selection, std::nullopt);
  auto front = desktop.workspace.frontmostApplication();
  ASSERT_NE(front, nullptr);
  EXPECT_EQ(front->processIdentifier(), terms[c.front]);
}

// Each instance is named after its name field, so the tests read as
// DuringASwitch/SwitcherProcessEndsTest.TakesOnlyItsOwnHighlight/TheLastOne and so on.
INSTANTIATE_TEST_SUITE_P(
    DuringASwitch, SwitcherProcessEndsTest,
    ::testing::Values(
        // The highlighted one: the switcher goes, and the commit leaves the front alone.
        ProcessEnds{"TheHighlightedOne", 1, {0, 2}, std::nullopt, false, 0},
        // The last one: the highlight stays on its process.
        ProcessEnds{"TheLastOne", 2, {0, 1}, 1, true, 1},
        // The front one: the next comes in front, and the highlight keeps its process.
        ProcessEnds{"TheFrontOne", 0, {1, 2}, 0, true, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SwitcherEngineTest, UtilityEntryStandsForTheProgramsWindows) {
  auto& e = start();
  launchAll({"Zed", "Alpha"});
  bool open = true;
  int activated = 0, closed = 0;
  // The engine asks shouldShowOrluneUtilityEntry whether the entry exists, and calls the other two
  // hooks on commit and on quit; closing sets open to false, so the entry goes away.
  e.shouldShowOrluneUtilityEntry = [&] { return open; };
  e.activateOrluneUtilityWindows = [&] { ++activated; };
  e.closeOrluneUtilityWindows = [&] {
    ++closed;
    open = false;
  };

  // The step adds the utility entry at the end, after Alpha and Zed.
  e.step(true);
  ASSERT_EQ(names(), (Names{"Alpha", "Zed", "orlune"}));
  const auto& utility = e.entries->back();
  EXPECT_TRUE(utility.isOrluneUtility);
  EXPECT_EQ(utility.stableID, SwitcherEngine::orluneUtilityStableID);
  EXPECT_EQ(utility.id, desktop.workspace.ownProcessIdentifier());
  EXPECT_EQ(utility.runningApp(), nullptr);

  e.select(2);
  e.hideSelected();
  // Hiding the utility entry does nothing to the program's own process, and the highlight stays on
  // the entry.
  EXPECT_EQ(*e.selection, 2);
  EXPECT_FALSE(
      desktop.workspace.runningApplication(desktop.workspace.ownProcessIdentifier())->isHidden());

  EXPECT_TRUE(e.commit());
  EXPECT_EQ(activated, 1);
  EXPECT_EQ(names(), (Names{"orlune", "Alpha", "Zed"}));
  EXPECT_EQ(*e.selection, std::nullopt);
  EXPECT_EQ(recents().front(), "com.Alpha");  // the program's own windows are no recent

  // The program's own activation moves the entry to the front.
  e.step(true);
  e.step(true);
  ASSERT_EQ(names(), (Names{"orlune", "Alpha", "Zed"}));
  desktop.workspace.activate(desktop.workspace.find("Zed")->processIdentifier());
  settle();
  // Before this, two steps highlighted index 2. Activations reorder the list while the index stays
  // 2, so the highlight moves from Alpha to Alpha again after the program's own activation.
  EXPECT_EQ(names(), (Names{"Zed", "orlune", "Alpha"}));
  desktop.workspace.activateOwnApplication();
  settle();
  EXPECT_EQ(names(), (Names{"orlune", "Zed", "Alpha"}));
  EXPECT_EQ(*e.selection, 2);

  e.select(0);
  e.quitSelected();
  // The close hook makes shouldShowOrluneUtilityEntry answer false, so the entry is removed and
  // index 0 now holds Zed.
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(names(), (Names{"Zed", "Alpha"}));
  EXPECT_EQ(*e.selection, 0);
  EXPECT_TRUE(e.commit());
  EXPECT_EQ(names(), (Names{"Zed", "Alpha"}));
}

TEST_F(SwitcherEngineTest, StopsFollowingTheWorkspaceWhenDestroyed) {
  launchAll({"A"});
  start();
  // B's launch activates it, but its notification is still queued when the engine is destroyed. So
  // the recents never gain com.B.
  launch("B");
  engine.reset();
  settle();  // deliveries queued before the engine went reach no one
  EXPECT_EQ(recents(), (Names{"com.A"}));
}

}  // namespace
}  // namespace orlune::switcher
