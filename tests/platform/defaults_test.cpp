/*
 * Tests UserDefaults on a simulated clock. SimDispatch runs timers only when a test advances it,
 * and NotificationCenter delivers change notifications on the posting thread. RecordingPersistence
 * plays the disk: it hands back a fixed dictionary at load, and it keeps each saved dictionary or
 * refuses as many saves as the test asks. The tests cover registered and stored values, a
 * notification for every change, saves delayed by a quiet period and capped at one second, retries
 * after a failure, flushes, refused writes, typed readings, reads from another thread, and cached
 * decoded values.
 */
#include "platform/defaults.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>

#include "platform/notifications.h"
#include "platform/sim/sim_dispatch.h"

using namespace orlune::platform;

namespace {

// Holds references to the fixture's save list and failure count, so each refused save lowers the
// count the test set, and every accepted save is visible to the test at once.
class RecordingPersistence final : public DefaultsPersistence {
 public:
  RecordingPersistence(Dictionary initial, std::vector<Dictionary>& saves, int& failures)
      : initial_(std::move(initial)), saves_(saves), failures_(failures) {}
  Dictionary load() override { return initial_; }
  bool save(const Dictionary& stored) override {
    if (failures_ > 0) {
      --failures_;
      return false;
    }
    saves_.push_back(stored);
    return true;
  }

 private:
  Dictionary initial_;
  std::vector<Dictionary>& saves_;
  int& failures_;  // how many saves to refuse next
};

class UserDefaultsTest : public ::testing::Test {
 protected:
  // onDisk is what load returns; empty unless a subclass passes stored values.
  explicit UserDefaultsTest(Dictionary onDisk = {})
      : defaults(center,
                 std::make_unique<RecordingPersistence>(std::move(onDisk), saves, failures)) {}

  // The observer is filtered to this store and runs on the posting thread, so count is already up
  // to date when set or remove returns. The caller keeps the Subscription for as long as it should
  // count.
  Subscription countChanges(int& count) {
    return center.addObserver(std::string(UserDefaults::didChangeNotification), &defaults,
                              NotificationCenter::Delivery::postingThread,
                              [&count](const Notification&) { ++count; });
  }

  sim::SimDispatch dispatch;
  NotificationCenter center{dispatch};
  std::vector<Dictionary> saves;
  int failures = 0;
  // Declared last, so the center, saves and failures it refers to are built before it and
  // destroyed after it. The store saves when it is destroyed.
  UserDefaults defaults;
};

class StoredOnDiskTest : public UserDefaultsTest {
 protected:
  StoredOnDiskTest() : UserDefaultsTest({{"switcherEnabled", false}}) {}
};

}  // namespace

TEST_F(UserDefaultsTest, RegisteredValuesAnswerButAreNeverStored) {
  defaults.registerDefaults({{"switcherEnabled", true}, {"launcherHotKeyKeyCode", 49}});
  EXPECT_TRUE(defaults.boolean("switcherEnabled"));
  EXPECT_EQ(defaults.integer("launcherHotKeyKeyCode"), 49);
  EXPECT_EQ(defaults.object("switcherEnabled"), Value(true));
  // A registered value answers reads but is not a stored object, and registering alone triggers no
  // save.
  EXPECT_FALSE(defaults.storedObject("switcherEnabled"));
  EXPECT_TRUE(saves.empty());

  defaults.set("mouseScrollNavigationEnabled", true);
  defaults.flush();
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves.back(), (Dictionary{{"mouseScrollNavigationEnabled", true}}));
  // The snapshot holds stored values only, exactly what was saved.
  EXPECT_EQ(defaults.storedSnapshot(), saves.back());

  // Removing a stored value brings the registered one back.
  defaults.set("switcherEnabled", false);
  EXPECT_FALSE(defaults.boolean("switcherEnabled"));
  defaults.remove("switcherEnabled");
  EXPECT_TRUE(defaults.boolean("switcherEnabled"));
  defaults.flush();
  // The save after the removal leaves out switcherEnabled rather than writing the registered true.
  EXPECT_EQ(saves.back(), (Dictionary{{"mouseScrollNavigationEnabled", true}}));
}

TEST_F(StoredOnDiskTest, RegisteringAgainNeverOverwritesAStoredValue) {
  EXPECT_FALSE(defaults.boolean("switcherEnabled"));
  defaults.registerDefaults({{"switcherEnabled", true}});
  // The false loaded from disk wins over a later registration of true.
  EXPECT_FALSE(defaults.boolean("switcherEnabled"));
  defaults.set("switcherEnabled", false);
  defaults.registerDefaults({{"switcherEnabled", true}});
  EXPECT_FALSE(defaults.boolean("switcherEnabled"));
  EXPECT_EQ(defaults.storedObject("switcherEnabled"), Value(false));
}

TEST_F(UserDefaultsTest, EveryWriteAndRemoveNotifiesAtOnceAndSavesLater) {
  int changes = 0;
  auto counting = countChanges(changes);
  auto checking =
      center.addObserver(std::string(UserDefaults::didChangeNotification), nullptr,
                         NotificationCenter::Delivery::postingThread,
                         [&](const Notification& n) { EXPECT_EQ(n.object, &defaults); });
  defaults.set("snippetExpansionTrigger", "!");
  defaults.set("snippetExpansionTrigger", "!");  // unchanged: still a change notification
  defaults.remove("snippetExpansionTrigger");
  defaults.remove("snippetExpansionTrigger");  // nothing to remove: still one
  defaults.registerDefaults({{"snippetExpansionTrigger", ";"}});
  // Four notifications for set, set, remove, remove and registerDefaults: the two calls that
  // change nothing still notify, while the registration is not counted by this filtered observer
  // here.
  EXPECT_EQ(changes, 4);
  // Nothing is saved yet: saving waits for a timer, and the simulated clock has not moved.
  EXPECT_TRUE(saves.empty());

  defaults.set("snippetExpansionTrigger", "/");
  dispatch.advance(UserDefaults::saveQuietPeriod);
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves.back(), (Dictionary{{"snippetExpansionTrigger", "/"}}));
  // Five more seconds bring no second save, because nothing changed since the last one.
  dispatch.advance(5);
  EXPECT_EQ(saves.size(), 1u);  // nothing changed since
}

TEST_F(UserDefaultsTest, SavesOnceWritesPauseAndAtMostASecondAfterTheFirstUnsavedOne) {
  // A burst: one save a quiet period after its last write.
  defaults.set("a", 1);
  // Trace: writes at 0 s and 0.05 s; nothing is saved at 0.14 s, but a save has happened by 0.15
  // s, one quiet period after the last write.
  dispatch.advance(0.05);
  defaults.set("a", 2);
  dispatch.advance(0.09);
  EXPECT_TRUE(saves.empty());
  dispatch.advance(0.01);
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves.back().at("a"), Value(2));

  // Writes that never pause are still saved every second.
  std::vector<double> savedAt;
  // Writes 0.05 s apart never leave a quiet period, so only the one-second cap saves. The first
  // unsaved write is at 0.15 s, so the first save falls at 1.15 s and is seen by 1.20 s.
  for (int i = 0; i < 60; ++i) {
    defaults.set("a", 100 + i);
    const auto before = saves.size();
    dispatch.advance(0.05);
    if (saves.size() != before) savedAt.push_back(dispatch.now());
  }
  // The clock is read after each step of 0.05 s: a save is seen at most one step late.
  ASSERT_EQ(savedAt.size(), 2u);
  EXPECT_GE(savedAt[0], 0.15 + 1.0 - 1e-9);
  EXPECT_LE(savedAt[0], 0.15 + 1.0 + 0.05 + 1e-9);
  EXPECT_LE(savedAt[1] - savedAt[0], 1.0 + 0.05 + 1e-9);
  dispatch.advance(UserDefaults::saveQuietPeriod);
  // One quiet period after the last write saves its value, 100 + 59.
  EXPECT_EQ(saves.back().at("a"), Value(159));
}

TEST_F(UserDefaultsTest, AFailedSaveIsTriedAgainAtTheNextChangeAndAtShutDown) {
  // One refused save: the timer's try fails, and the timer does not try again on its own.
  failures = 1;
  defaults.set("a", 1);
  dispatch.advance(1);
  EXPECT_TRUE(saves.empty());
  dispatch.advance(10);
  EXPECT_TRUE(saves.empty());  // no change, no new try...

  // The next change schedules a new save; the values the failed save held are still pending, so
  // both keys are written.
  defaults.set("b", 2);  // ...until the next one, which saves both
  dispatch.advance(1);
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves.back(), (Dictionary{{"a", 1}, {"b", 2}}));

  failures = 1;
  defaults.set("c", 3);
  dispatch.advance(1);
  EXPECT_EQ(saves.size(), 1u);
  // flush tries again at once, without waiting for a new change or timer.
  defaults.flush();
  ASSERT_EQ(saves.size(), 2u);
  EXPECT_EQ(saves.back(), (Dictionary{{"a", 1}, {"b", 2}, {"c", 3}}));
}

TEST_F(UserDefaultsTest, FlushSavesAtOnceAndAStoreThatGoesFlushesToo) {
  defaults.set("a", 1);
  defaults.flush();
  ASSERT_EQ(saves.size(), 1u);
  defaults.flush();
  // A second flush with nothing new saves nothing, and the flush also cancelled the pending timer.
  EXPECT_EQ(saves.size(), 1u);  // nothing new
  dispatch.advance(1);
  EXPECT_EQ(saves.size(), 1u);  // the cancelled timer saves nothing more

  std::vector<Dictionary> otherSaves;
  int noFailures = 0;
  {
    UserDefaults other(
        center, std::make_unique<RecordingPersistence>(Dictionary{}, otherSaves, noFailures));
    other.set("x", "y");
  }
  EXPECT_EQ(otherSaves, (std::vector<Dictionary>{{{"x", "y"}}}));
  dispatch.advance(1);  // its timer, if it were still there, would find it gone
  EXPECT_EQ(otherSaves.size(), 1u);
}

TEST_F(UserDefaultsTest, ASaveSharesLargeValuesWithTheStore) {
  // A 1 MiB value. The pointer comparison below shows that the saved dictionary and the store hold
  // the same Data object, not two copies.
  defaults.set("snippets", Data(1 << 20, 7));
  defaults.flush();
  ASSERT_EQ(saves.size(), 1u);
  const Data* saved = saves.back().at("snippets").get<Data>();
  defaults.read("snippets", [&](const Value* v) { EXPECT_EQ(v->get<Data>(), saved); });
}

TEST_F(UserDefaultsTest, WritesThatCouldNotBeReadBackAreRefused) {
  // Wraps 1 in the given number of arrays; maxNesting + 1 levels is one more than the store
  // accepts.
  auto nested = [](int levels) {
    Value v = 1;
    for (int i = 0; i < levels; ++i) v = Array{v};
    return v;
  };
  // 0xFF cannot appear in UTF-8. Such a key is refused at the top level and inside nested
  // dictionaries or arrays, while the same bytes are accepted as a value.
  const std::string notUtf8 = "k\xFF";
  const std::pair<std::string, Value> refused[] = {
      {notUtf8, 1},
      {"map", Dictionary{{"fine", Dictionary{{notUtf8, 1}}}}},
      {"list", Array{1, Dictionary{{notUtf8, 1}}}},
      {"deep", nested(UserDefaults::maxNesting + 1)},
  };
  int changes = 0;
  auto counting = countChanges(changes);
  for (const auto& [key, value] : refused) defaults.set(key, value);
  // A refused write neither notifies nor stores anything.
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(defaults.storedSnapshot().empty());

  // Values that are not UTF-8 are stored; so is the deepest value the file can hold.
  defaults.set("text", Value(notUtf8));
  defaults.set("deep", nested(UserDefaults::maxNesting));
  // Two accepted writes give two notifications and a save with two keys.
  EXPECT_EQ(changes, 2);
  defaults.flush();
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves.back().size(), 2u);
}

TEST_F(UserDefaultsTest, TypedReadingsOfStoredAndMissingValues) {
  defaults.set("number", "42");
  defaults.set("real", 2.5);
  defaults.set("flag", "YES");
  defaults.set("bytes", Data{1, 2});
  defaults.set("list", Array{"a", "b"});
  defaults.set("mixed", Array{"a", 1});
  defaults.set("map", Dictionary{{"k", 1}});

  // Typed readings convert where they can: the string "42" reads as 42, 2.5 reads as the integer
  // 2, "YES" reads as true, and 2.5 reads as the string "2.5".
  EXPECT_EQ(defaults.integer("number"), 42);
  EXPECT_EQ(defaults.integer("real"), 2);
  EXPECT_EQ(defaults.real("real"), 2.5);
  EXPECT_TRUE(defaults.boolean("flag"));
  EXPECT_EQ(defaults.string("real"), "2.5");
  EXPECT_EQ(defaults.data("bytes"), (Data{1, 2}));
  EXPECT_EQ(defaults.stringArray("list"), (std::vector<std::string>{"a", "b"}));
  // stringArray needs every element to be a string, so the mixed list gives nullopt, though array
  // still returns both elements.
  EXPECT_EQ(defaults.stringArray("mixed"), std::nullopt);
  EXPECT_EQ(defaults.array("mixed")->size(), 2u);
  EXPECT_EQ(defaults.dictionary("map"), (Dictionary{{"k", 1}}));

  // Wrong kinds and missing keys.
  EXPECT_EQ(defaults.data("number"), std::nullopt);
  EXPECT_EQ(defaults.array("map"), std::nullopt);
  EXPECT_EQ(defaults.dictionary("list"), std::nullopt);
  EXPECT_EQ(defaults.string("bytes"), std::nullopt);
  // Missing keys read as false, 0, 0.0 or nullopt, depending on the type.
  EXPECT_FALSE(defaults.boolean("missing"));
  EXPECT_EQ(defaults.integer("missing"), 0);
  EXPECT_EQ(defaults.real("missing"), 0.0);
  EXPECT_EQ(defaults.string("missing"), std::nullopt);
}

TEST_F(UserDefaultsTest, ReadsFromAnotherThreadWhileTheMainThreadWrites) {
  defaults.registerDefaults({{"switcherEnabled", true}, {"launcherHotKeyKeyCode", 49}});
  const std::string longName(200, 'x');
  std::atomic<bool> done{false};
  std::atomic<int> wrongReads{0};
  std::atomic<long> reads{0};
  // The latch makes the main thread wait until the reader has started before it writes.
  std::latch started(1);

  std::thread reader([&] {
    started.count_down();
    while (!done.load(std::memory_order_acquire)) {
      defaults.boolean("switcherEnabled");
      auto code = defaults.integer("launcherHotKeyKeyCode");
      // 49 is both the registered value and one of the written ones, and it answers again after
      // each removal, so any other code means a bad read.
      if (code != 49 && code != 36) ++wrongReads;
      auto name = defaults.string("name");
      // Any name other than the two written ones would be a mix of a short write and a long write.
      if (name && *name != "short" && *name != longName) ++wrongReads;
      ++reads;
    }
  });
  started.wait();
  for (int i = 0; i < 2000; ++i) {
    defaults.set("switcherEnabled", i % 2 == 0);
    defaults.set("launcherHotKeyKeyCode", i % 2 == 0 ? 36 : 49);
    defaults.set("name", i % 3 == 0 ? std::string("short") : longName);
    if (i % 5 == 0) defaults.remove("launcherHotKeyKeyCode");
  }
  // On a busy machine the reader may not have run yet: it reads at least once.
  while (reads.load() == 0) std::this_thread::yield();
  done.store(true, std::memory_order_release);
  reader.join();
  EXPECT_EQ(wrongReads.load(), 0);
  EXPECT_GT(reads.load(), 0);
  // The clock never advanced, so no timer saved during the writes; the one flush saves the final
  // state.
  defaults.flush();
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves.back(), defaults.storedSnapshot());
}

// A decoded value answers as a fresh read would: decoded again after every change of
// the answer (a write, a removal, registered defaults), never taken from another store.
TEST_F(UserDefaultsTest, DecodedValuesFollowEveryChangeOfTheStore) {
  // The slot keeps a decoded result; decodes counts the decoder's runs.
  UserDefaults::Decoded<std::int64_t> slot;
  int decodes = 0;
  auto read = [&](const UserDefaults& store) {
    return store.decoded(slot, [&] {
      ++decodes;
      return store.integer("n");
    });
  };
  EXPECT_EQ(read(defaults), 0);
  EXPECT_EQ(read(defaults), 0);
  // The second read reused the kept result without decoding again.
  EXPECT_EQ(decodes, 1);  // kept while nothing changed

  defaults.registerDefaults({{"n", std::int64_t{1}}});
  EXPECT_EQ(read(defaults), 1);
  defaults.set("n", std::int64_t{2});
  EXPECT_EQ(read(defaults), 2);
  defaults.set("other", true);
  EXPECT_EQ(read(defaults), 2);
  defaults.remove("n");
  // Removing the stored 2 makes the registered 1 the answer again.
  EXPECT_EQ(read(defaults), 1);

  NotificationCenter otherCenter(dispatch);
  // A store with no persistence at all, on its own center.
  UserDefaults other(otherCenter, nullptr);
  other.set("n", std::int64_t{7});
  // The same slot read through another store gives that store's value, not the one kept from
  // defaults.
  EXPECT_EQ(read(other), 7);
  EXPECT_EQ(read(defaults), 1);
}
