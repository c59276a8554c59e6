/*
 * Tests SimDispatch. Its virtual clock moves only when advance is called, which runs due work in
 * time order. Its timers either repeat at a fixed period or fire once.
 */
#include "platform/sim/sim_dispatch.h"

#include <gtest/gtest.h>

#include <vector>

using orlune::platform::sim::SimDispatch;

TEST(SimDispatch, DelayedWorkRunsAtItsTimeAndCancelledWorkNever) {
  SimDispatch d;
  std::vector<std::string> ran;
  d.asyncAfter(0.25, [&] { ran.push_back("b@" + std::to_string(d.now())); });
  d.asyncAfter(0.1, [&] { ran.push_back("a"); });
  auto cancelled = d.asyncAfter(0.2, [&] { ran.push_back("never"); });
  d.async([&] { ran.push_back("now"); });
  cancelled->cancel();
  // Immediate work runs first, then the 0.1 item. The cancelled 0.2 item is skipped even though
  // its time has come.
  d.advance(0.2);
  EXPECT_EQ(ran, (std::vector<std::string>{"now", "a"}));
  d.advance(0.05);
  ASSERT_EQ(ran.size(), 3u);
  // now() reads 0.25 inside the block, and std::to_string gives "0.250000", so only the first six
  // characters are compared.
  EXPECT_EQ(ran[2].substr(0, 6), "b@0.25");
}

TEST(SimDispatch, RepeatingTimerKeepsItsPeriodUntilInvalidated) {
  SimDispatch d;
  std::vector<double> firings;
  auto timer = d.scheduleTimer(1.5, true, [&] { firings.push_back(d.now()); });
  d.advance(4.6);
  // Advancing 4.6 passes 1.5, 3.0 and 4.5; the next firing, at 6.0, lies beyond it.
  EXPECT_EQ(firings, (std::vector<double>{1.5, 3.0, 4.5}));
  timer->invalidate();
  d.advance(10);
  EXPECT_EQ(firings.size(), 3u);
}

TEST(SimDispatch, OneShotTimerFiresOnce) {
  SimDispatch d;
  int fired = 0;
  auto timer = d.scheduleTimer(0.1, false, [&] { ++fired; });
  d.advance(1);
  EXPECT_EQ(fired, 1);
  // A one-shot timer stops being valid once it has fired.
  EXPECT_FALSE(timer->isValid());
}
