/*
 * Tests QtDispatch, with the thread that runs each test as the dispatch's main thread. The test
 * thread drives the Qt event loop only inside waitFor or a blocking dispatch call, so main-queue
 * work runs there. The tests check the ordering of main-queue, delayed and serial-queue work, and
 * timer validity. They also cover the hand-offs between worker threads and main that must not
 * deadlock, and waiting for outstanding work at destruction or finishGlobalWork.
 */
#include "platform/linux/qt_dispatch.h"

#include <gtest/gtest.h>

#include <QTest>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/run_loop.h"

namespace orlune::platform::linux_platform {
namespace {

// Every wait is bounded: a fault shows as a failed wait, never as a hung test.
constexpr int waitLimitMs = 5000;

// qWaitFor processes Qt events until the condition holds or 5000 ms pass, and returns false on
// timeout, so the ASSERT fails instead of hanging.
bool waitFor(const std::function<bool()>& condition) {
  return QTest::qWaitFor(condition, waitLimitMs);
}

class QtDispatchTest : public ::testing::Test {
 protected:
  // A fresh dispatch per test, built on the test thread, which it then treats as main.
  QtDispatch dispatch;
};

TEST_F(QtDispatchTest, MainQueueRunsLaterInOrderFromAnyThread) {
  std::vector<int> order;
  std::atomic<bool> allOnMain{true};
  for (int i = 0; i < 3; ++i)
    dispatch.async([&, i] {
      allOnMain = allOnMain && dispatch.isMainThread();
      order.push_back(i);
    });
  // Checked before the event loop has turned even once.
  EXPECT_TRUE(order.empty()) << "async never runs inline";
  // Work posted from another thread after the first three must still run on main and after them,
  // giving 0, 1, 2, 3.
  std::thread other([&] {
    EXPECT_FALSE(dispatch.isMainThread());
    dispatch.async([&] {
      allOnMain = allOnMain && dispatch.isMainThread();
      order.push_back(3);
    });
  });
  other.join();

  ASSERT_TRUE(waitFor([&] { return order.size() == 4; }));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_TRUE(allOnMain);
}

TEST_F(QtDispatchTest, SyncMainRunsInlineOnMainAndWaitsElsewhere) {
  int inlineRuns = 0;
  dispatch.syncMain([&] { ++inlineRuns; });
  EXPECT_EQ(inlineRuns, 1);

  std::atomic<bool> ranOnMain{false}, returned{false};
  std::thread other([&] {
    dispatch.syncMain([&] { ranOnMain = dispatch.isMainThread(); });
    // The work ran before syncMain returned.
    returned = ranOnMain.load();
  });
  // Main must keep turning the event loop while the other thread blocks in syncMain; joining first
  // would block main and the work could never run.
  ASSERT_TRUE(waitFor([&] { return returned.load(); }));
  other.join();
}

TEST_F(QtDispatchTest, DelayedWorkRunsByDeadlineNeverEarlyAndCancelledWorkNever) {
  std::vector<double> delays;
  std::vector<int> order;
  // Zero-delay work from another thread, posted before start, is expected first with tag 0.
  std::thread other([&] { dispatch.asyncAfter(0.0, [&] { order.push_back(0); }); });
  other.join();
  const double start = dispatch.now();
  // Posted out of deadline order (0.06, 0.02, 0.04) but expected to run as tags 1, 2, 3; each
  // recorded value is actual minus requested delay, so it must not be negative.
  for (auto [delay, tag] : {std::pair{0.06, 3}, {0.02, 1}, {0.04, 2}})
    dispatch.asyncAfter(delay, [&, delay = delay, tag = tag] {
      delays.push_back(dispatch.now() - start - delay);
      order.push_back(tag);
    });
  bool cancelledRan = false;
  // Cancelled through the returned handle before the event loop ever turns.
  dispatch.asyncAfter(0.01, [&] { cancelledRan = true; })->cancel();

  ASSERT_TRUE(waitFor([&] { return order.size() == 4; }));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
  for (double late : delays) EXPECT_GE(late, 0.0);
  EXPECT_FALSE(cancelledRan);
}

TEST_F(QtDispatchTest, RepeatingTimerFiresUntilInvalidatedAndAOneShotOnce) {
  int ticks = 0;
  // Declared before assignment so the callback can reach its own handle through the reference
  // capture.
  std::shared_ptr<Timer> repeating;
  repeating = dispatch.scheduleTimer(0.005, true, [&] {
    if (++ticks == 3) repeating->invalidate();
  });
  int oneShot = 0;
  auto once = dispatch.scheduleTimer(0.005, false, [&] { ++oneShot; });
  bool later = false;
  ASSERT_TRUE(waitFor([&] { return ticks == 3; }));
  // Well after several more periods would have passed.
  dispatch.asyncAfter(0.05, [&] { later = true; });
  ASSERT_TRUE(waitFor([&] { return later; }));
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(oneShot, 1);
  EXPECT_FALSE(once->isValid());
  EXPECT_FALSE(repeating->isValid());

  // Invalidated before its first tick: it never fires.
  int never = 0;
  dispatch.scheduleTimer(0.001, true, [&] { ++never; })->invalidate();
  later = false;
  dispatch.asyncAfter(0.03, [&] { later = true; });
  ASSERT_TRUE(waitFor([&] { return later; }));
  EXPECT_EQ(never, 0);
}

TEST_F(QtDispatchTest, SerialQueueRunsInOrderOnOneThreadNamedByItsLabel) {
  auto queue = dispatch.makeSerialQueue("orlune.test-queue");
  EXPECT_EQ(queue->label(), "orlune.test-queue");
  std::mutex mutex;
  std::vector<int> order;
  std::vector<std::thread::id> threads;
  std::vector<std::string> names;
  for (int i = 0; i < 50; ++i)
    queue->async([&, i] {
      std::lock_guard lock(mutex);
      order.push_back(i);
      threads.push_back(std::this_thread::get_id());
      names.push_back(currentThreadName());
    });
  // sync waits for everything queued before it, and may be called from its own work.
  bool nested = false;
  // Because sync waits for all 50 earlier items, the vectors are complete once it returns; the
  // inner sync runs on the queue's own thread and must not wait on itself.
  queue->sync([&] { queue->sync([&] { nested = true; }); });

  EXPECT_TRUE(nested);
  std::lock_guard lock(mutex);
  ASSERT_EQ(order.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
  for (const auto& id : threads) {
    EXPECT_EQ(id, threads.front());
    EXPECT_NE(id, std::this_thread::get_id());
  }
  EXPECT_EQ(names.front(), "orlune.test-queue");
}

TEST_F(QtDispatchTest, WaitingOnAQueueWhoseWorkWaitsOnTheMainQueueDoesNotDeadlock) {
  auto queue = dispatch.makeSerialQueue("orlune.handoff");
  bool mainPart = false, queuePart = false;
  // The queued work blocks on main while main blocks in queue->sync, so sync has to keep serving
  // main's work while it waits.
  queue->async([&] { dispatch.syncMain([&] { mainPart = dispatch.isMainThread(); }); });
  queue->sync([&] { queuePart = true; });
  EXPECT_TRUE(mainPart);
  EXPECT_TRUE(queuePart);

  // Letting go of the queue runs what it still holds, hand-offs to main included.
  std::atomic<int> ran{0};
  for (int i = 0; i < 5; ++i) queue->async([&] { dispatch.syncMain([&] { ++ran; }); });
  // Dropping the last reference runs all five items, each needing main, before reset returns.
  queue.reset();
  EXPECT_EQ(ran, 5);
}

TEST(QtDispatchShutDown, WaitsForGlobalWorkThatHandsWorkToMain) {
  std::atomic<bool> started{false}, mainPartRan{false}, finished{false};
  {
    // Leaving this scope destroys the dispatch while its global work waits on syncMain;
    // destruction must run that main part and wait for the work to finish.
    QtDispatch dispatch;
    dispatch.globalAsync([&] {
      started = true;
      dispatch.syncMain([&] { mainPartRan = dispatch.isMainThread(); });
      finished = true;
    });
    ASSERT_TRUE(waitFor([&] { return started.load(); }));
  }
  EXPECT_TRUE(mainPartRan);
  EXPECT_TRUE(finished);
}

// The owner of the services global work uses waits for it before letting them go.
TEST(QtDispatchShutDown, GlobalWorkCanBeFinishedBeforeTheServicesItUsesGo) {
  QtDispatch dispatch;
  auto service = std::make_unique<int>(7);
  std::atomic<int> seen{0};
  dispatch.globalAsync([&] {
    dispatch.syncMain([] {});
    seen = *service;
  });
  // A serial queue whose only holder is its own work, as work that keeps its queue has.
  std::atomic<int> seenOnQueue{0};
  auto queue = dispatch.makeSerialQueue("held by its work");
  // The work keeps the only remaining reference to its queue after the reset below.
  queue->async([&, queue] {
    dispatch.syncMain([] {});
    seenOnQueue = *service;
  });
  queue.reset();
  // Expected to wait for both the global work and the self-held queue's work, so service is still
  // alive when they read it.
  dispatch.finishGlobalWork();
  EXPECT_EQ(seen, 7);
  EXPECT_EQ(seenOnQueue, 7);
  service.reset();
  // The dispatch still takes work afterwards.
  std::atomic<bool> ranAgain{false};
  dispatch.globalAsync([&] { ranAgain = true; });
  dispatch.finishGlobalWork();
  EXPECT_TRUE(ranAgain);
}

}  // namespace
}  // namespace orlune::platform::linux_platform
