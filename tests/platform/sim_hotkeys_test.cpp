/*
 * Exercises the simulated hot-key service. fourCharCode and hotKeyModifiers turn signatures and
 * raw modifier flags into registration values, and registerHotKey claims a key and modifier pair.
 * takeKeyPress matches a press against the registrations and queues its delivery on SimDispatch,
 * and deliver walks the installed handlers. A handler runs only once the dispatch queue is drained
 * with runUntilIdle.
 */
#include "platform/sim/sim_hotkeys.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/sim/sim_dispatch.h"

namespace orlune::platform::sim {
namespace {

constexpr std::uint64_t kOption = 0x80000, kShift = 0x20000, kCapsLock = 0x10000;

TEST(SimHotKeys, SignaturesPackBigEndian) {
  // The first character lands in the high byte: 'o' is 0x6F, followed by 'r' at 0x72 and two 'l'
  // at 0x6C.
  EXPECT_EQ(fourCharCode("orll"), 0x6F726C6Cu);
  // Six flag bits go in and four come out, so two of the inputs have no hot-key bit.
  EXPECT_EQ(hotKeyModifiers(0x100000 | 0x80000 | 0x40000 | 0x20000 | 0x10000 | 0x800000),
            0x100u | 0x800u | 0x1000u | 0x200u);
}

TEST(SimHotKeys, TakesOnlyARegisteredPressAndDeliversItOnTheMainQueue) {
  SimDispatch dispatch;
  SimHotKeys keys(dispatch);
  std::vector<std::uint32_t> pressed;
  ASSERT_TRUE(keys.installHandler([&](HotKeyIdentifier id) {
    pressed.push_back(id.number);
    return true;
  }));
  ASSERT_TRUE(keys.registerHotKey(49, hotKeyModifiers(kOption), {fourCharCode("orll"), 1}));

  // Modifiers must match exactly: none at all fails and an extra shift fails, but caps lock is
  // ignored, so option plus caps lock still matches.
  EXPECT_FALSE(keys.takeKeyPress(49, 0));
  EXPECT_FALSE(keys.takeKeyPress(49, kOption | kShift));
  EXPECT_TRUE(keys.takeKeyPress(49, kOption | kCapsLock));
  // A taken press is only queued; the handler has not run yet.
  EXPECT_TRUE(pressed.empty());
  dispatch.runUntilIdle();
  EXPECT_EQ(pressed, std::vector<std::uint32_t>{1});
}

TEST(SimHotKeys, RefusesASecondRegistrationOfTheSameKeys) {
  SimDispatch dispatch;
  SimHotKeys keys(dispatch);
  auto first = keys.registerHotKey(123, 0x1800, {fourCharCode("orlw"), 1});
  ASSERT_TRUE(first);
  // The same key and modifiers are refused whatever the identifier. A different modifier set on
  // key 123 is a separate slot, and unregistering frees the pair again.
  EXPECT_FALSE(keys.registerHotKey(123, 0x1800, {fourCharCode("orlw"), 2}));
  EXPECT_TRUE(keys.registerHotKey(123, 0x1000, {fourCharCode("orlw"), 3}));
  keys.unregisterHotKey(*first);
  EXPECT_TRUE(keys.registerHotKey(123, 0x1800, {fourCharCode("orlw"), 2}));
}

TEST(SimHotKeys, PassesAPressOnUntilAHandlerTakesIt) {
  SimDispatch dispatch;
  SimHotKeys keys(dispatch);
  std::vector<std::string> asked;
  keys.installHandler([&](HotKeyIdentifier id) {
    asked.push_back("first");
    return id.signature == fourCharCode("orll");
  });
  auto second = keys.installHandler([&](HotKeyIdentifier id) {
    asked.push_back("second");
    return id.signature == fourCharCode("orlw");
  });
  // Handlers are asked newest first, and the walk stops at the first one that returns true.
  EXPECT_TRUE(keys.deliver({fourCharCode("orll"), 1}));
  EXPECT_EQ(asked, (std::vector<std::string>{"second", "first"}));
  keys.removeHandler(*second);
  // With only the first handler left, nothing claims this signature, so deliver returns false.
  EXPECT_FALSE(keys.deliver({fourCharCode("orlw"), 1}));
  keys.failHandlerInstallation = true;
  EXPECT_FALSE(keys.installHandler([](HotKeyIdentifier) { return true; }));
}

}  // namespace
}  // namespace orlune::platform::sim
