#include "platform/defaults.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>

#include "platform/notifications.h"
#include "platform/sim/sim_dispatch.h"

using namespace orlune::platform;

namespace {

class RecordingPersistence final : public DefaultsPersistence {
 public:
  explicit RecordingPersistence(Dictionary initial, std::vector<Dictionary>& saves)
      : initial_(std::move(initial)), saves_(saves) {}
  Dictionary load() override { return initial_; }
  bool save(const Dictionary& stored) override {
    saves_.push_back(stored);
    return true;
  }

 private:
  Dictionary initial_;
  std::vector<Dictionary>& saves_;
};

class UserDefaultsTest : public ::testing::Test {
 protected:
  explicit UserDefaultsTest(Dictionary onDisk = {})
      : defaults(center, std::make_unique<RecordingPersistence>(std::move(onDisk), saves)) {}

  Subscription countChanges(int& count) {
    return center.addObserver(std::string(UserDefaults::didChangeNotification), &defaults,
                              NotificationCenter::Delivery::postingThread,
                              [&count](const Notification&) { ++count; });
  }

  sim::SimDispatch dispatch;
  NotificationCenter center{dispatch};
  std::vector<Dictionary> saves;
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
  EXPECT_FALSE(defaults.storedObject("switcherEnabled"));
  EXPECT_TRUE(saves.empty());

  defaults.set("mouseScrollNavigationEnabled", true);
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves.back(), (Dictionary{{"mouseScrollNavigationEnabled", true}}));
  EXPECT_EQ(defaults.storedSnapshot(), saves.back());

  // Removing a stored value brings the registered one back.
  defaults.set("switcherEnabled", false);
  EXPECT_FALSE(defaults.boolean("switcherEnabled"));
  defaults.remove("switcherEnabled");
  EXPECT_TRUE(defaults.boolean("switcherEnabled"));
  EXPECT_EQ(saves.back(), (Dictionary{{"mouseScrollNavigationEnabled", true}}));
}

TEST_F(StoredOnDiskTest, RegisteringAgainNeverOverwritesAStoredValue) {
  EXPECT_FALSE(defaults.boolean("switcherEnabled"));
  defaults.registerDefaults({{"switcherEnabled", true}});
  EXPECT_FALSE(defaults.boolean("switcherEnabled"));
  defaults.set("switcherEnabled", false);
  defaults.registerDefaults({{"switcherEnabled", true}});
  EXPECT_FALSE(defaults.boolean("switcherEnabled"));
  EXPECT_EQ(defaults.storedObject("switcherEnabled"), Value(false));
}

TEST_F(UserDefaultsTest, EveryWriteAndRemoveNotifiesAfterSaving) {
  int changes = 0;
  std::size_t savesSeen = 0;
  auto counting = countChanges(changes);
  auto checking =
      center.addObserver(std::string(UserDefaults::didChangeNotification), nullptr,
                         NotificationCenter::Delivery::postingThread, [&](const Notification& n) {
                           EXPECT_EQ(n.object, &defaults);
                           savesSeen = saves.size();
                         });
  defaults.set("snippetExpansionTrigger", "!");
  defaults.set("snippetExpansionTrigger", "!");  // unchanged: still a change notification
  defaults.remove("snippetExpansionTrigger");
  defaults.remove("snippetExpansionTrigger");  // nothing to remove: still one
  defaults.registerDefaults({{"snippetExpansionTrigger", ";"}});
  EXPECT_EQ(changes, 4);
  EXPECT_EQ(savesSeen, 4u);
}

TEST_F(UserDefaultsTest, TypedReadingsOfStoredAndMissingValues) {
  defaults.set("number", "42");
  defaults.set("real", 2.5);
  defaults.set("flag", "YES");
  defaults.set("bytes", Data{1, 2});
  defaults.set("list", Array{"a", "b"});
  defaults.set("mixed", Array{"a", 1});
  defaults.set("map", Dictionary{{"k", 1}});

  EXPECT_EQ(defaults.integer("number"), 42);
  EXPECT_EQ(defaults.integer("real"), 2);
  EXPECT_EQ(defaults.real("real"), 2.5);
  EXPECT_TRUE(defaults.boolean("flag"));
  EXPECT_EQ(defaults.string("real"), "2.5");
  EXPECT_EQ(defaults.data("bytes"), (Data{1, 2}));
  EXPECT_EQ(defaults.stringArray("list"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(defaults.stringArray("mixed"), std::nullopt);
  EXPECT_EQ(defaults.array("mixed")->size(), 2u);
  EXPECT_EQ(defaults.dictionary("map"), (Dictionary{{"k", 1}}));

  // Wrong kinds and missing keys.
  EXPECT_EQ(defaults.data("number"), std::nullopt);
  EXPECT_EQ(defaults.array("map"), std::nullopt);
  EXPECT_EQ(defaults.dictionary("list"), std::nullopt);
  EXPECT_EQ(defaults.string("bytes"), std::nullopt);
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
  std::latch started(1);

  std::thread reader([&] {
    started.count_down();
    while (!done.load(std::memory_order_acquire)) {
      defaults.boolean("switcherEnabled");
      auto code = defaults.integer("launcherHotKeyKeyCode");
      if (code != 49 && code != 36) ++wrongReads;
      auto name = defaults.string("name");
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
  done.store(true, std::memory_order_release);
  reader.join();
  EXPECT_EQ(wrongReads.load(), 0);
  EXPECT_GT(reads.load(), 0);
  EXPECT_EQ(saves.size(), 2000u * 3 + 400);
}
