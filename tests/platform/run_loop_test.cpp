/*
 * Tests run loops of threads started through the simulated desktop's thread service. The fixture
 * starts a thread that takes its own run loop, runs optional setup, publishes the loop through a
 * promise and then runs it. From then on the test reaches the loop only through perform,
 * performAndWait and wakeUp. The tests cover where blocks and timers run, how an event tap
 * scheduled on such a loop answers the event pipeline, thread naming and failed thread creation.
 */
#include "platform/run_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "platform/events.h"
#include "support/sim_fixture.h"

namespace orlune::platform {
namespace {

// A thread with its own run loop, published through a promise, as an event-tap
// thread sets itself up.
class ThreadLoopTest : public testing::SimDesktopTest {
 protected:
  std::shared_ptr<RunLoop> startLoopThread(std::function<void()> beforeRun = {}) {
    std::promise<std::shared_ptr<RunLoop>> published;
    auto future = published.get_future();
    // published is captured by reference. This holds because the caller waits in future.get until
    // set_value, and after publishing the thread uses none of this call's locals.
    EXPECT_TRUE(desktop.threads.startThread("orlune.test-loop", ThreadPriority::userInteractive,
                                            [&, beforeRun] {
                                              auto loop = desktop.threads.currentRunLoop();
                                              loopThread = std::this_thread::get_id();
                                              // Setup runs before publishing, so whatever it
                                              // creates is in place when startLoopThread returns.
                                              if (beforeRun) beforeRun();
                                              published.set_value(loop);
                                              loop->run();
                                            }));
    return future.get();
  }
  std::thread::id loopThread;
};

TEST_F(ThreadLoopTest, BlocksRunOnTheLoopThreadAndWaitingEndsWhenTheLoopStops) {
  auto loop = startLoopThread();
  std::thread::id ranOn;
  EXPECT_TRUE(loop->performAndWait([&] { ranOn = std::this_thread::get_id(); }));
  EXPECT_EQ(ranOn, loopThread);
  // Stopping is posted as a block, and wakeUp makes the loop take it. Once the thread is joined,
  // performAndWait returns false and does not run its block.
  loop->perform([loop] { loop->stop(); });
  loop->wakeUp();
  desktop.threads.joinAll();
  bool ran = false;
  EXPECT_FALSE(loop->performAndWait([&] { ran = true; }));
  EXPECT_FALSE(ran);
}

TEST_F(ThreadLoopTest, TimersOfAThreadLoopFireOnTheVirtualClockOnThatThread) {
  std::atomic<int> ticks{0};
  std::atomic<bool> onLoopThread{true};
  std::shared_ptr<Timer> timer;
  auto loop = startLoopThread([&] {
    timer = desktop.threads.currentRunLoop()->addTimer(0.1, true, [&] {
      if (std::this_thread::get_id() != loopThread) onLoopThread = false;
      ++ticks;
    });
  });
  // The virtual clock drives this loop's timers. 0.05 falls short of the first firing; 0.35 in all
  // passes 0.1, 0.2 and 0.3, so there are three ticks.
  desktop.dispatch.advance(0.05);
  EXPECT_EQ(ticks.load(), 0);
  desktop.dispatch.advance(0.3);
  EXPECT_EQ(ticks.load(), 3);
  EXPECT_TRUE(onLoopThread.load());
  // The timer is invalidated on its own loop thread, after which later time fires nothing.
  loop->performAndWait([&] { timer->invalidate(); });
  desktop.dispatch.advance(1);
  EXPECT_EQ(ticks.load(), 3);
  loop->perform([loop] { loop->stop(); });
  loop->wakeUp();
}

TEST_F(ThreadLoopTest, ATapOnAnotherThreadAnswersThereWhileThePipelineWaits) {
  struct Seen {
    std::thread::id thread;
  } seen;
  // The unary plus turns the captureless lambda into the plain function pointer the tap callback
  // takes; context carries the Seen record.
  auto callback = +[](EventType, Event& e, void* context) {
    static_cast<Seen*>(context)->thread = std::this_thread::get_id();
    return e.keyCode == 48 ? TapVerdict::swallow : TapVerdict::pass;
  };
  std::shared_ptr<EventTap> tap;
  auto loop = startLoopThread([&] {
    tap = desktop.events.createTap(TapLocation::hid, TapPlacement::headInsert,
                                   eventMaskBit(EventType::keyDown), callback, &seen);
    tap->schedule(desktop.threads.currentRunLoop());
    tap->setEnabled(true);
  });
  // Each press waits for the tap on the loop thread to answer. Key 48 is swallowed, so only key 0
  // reaches an application.
  desktop.events.pressKey(48);
  desktop.events.pressKey(0);
  EXPECT_EQ(seen.thread, loopThread);
  ASSERT_EQ(desktop.events.delivered().size(), 1u);
  EXPECT_EQ(desktop.events.delivered()[0].event.keyCode, 0);
  // Once the thread's loop has ended, its tap holds nothing up.
  loop->perform([loop] { loop->stop(); });
  loop->wakeUp();
  desktop.threads.joinAll();
  // With the loop ended the tap is skipped, so key 48 now reaches the application.
  desktop.events.pressKey(48);
  EXPECT_EQ(desktop.events.delivered().size(), 2u);
}

TEST_F(ThreadLoopTest, ThreadKeepsItsFullNameAndAShortKernelName) {
  std::promise<std::pair<std::string, std::string>> names;
  ASSERT_TRUE(
      desktop.threads.startThread("orlune.shortcut-capture", ThreadPriority::userInteractive, [&] {
        char kernel[32] = {};
        // Linux keeps at most 15 bytes of a thread name plus its terminator, so the buffer of 32
        // is ample.
        pthread_getname_np(pthread_self(), kernel, sizeof kernel);
        names.set_value({currentThreadName(), kernel});
      }));
  auto [full, kernel] = names.get_future().get();
  EXPECT_EQ(full, "orlune.shortcut-capture");
  // The kernel name is the first 15 bytes of the full name. In the next check the input is 16
  // bytes, and cutting at 15 would split its last two-byte pair, so the expected name keeps 14
  // bytes.
  EXPECT_EQ(kernel, "orlune.shortcut");
  // A cut never splits a character.
  EXPECT_EQ(kernelThreadName("orlune\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"),
            "orlune\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");
  // The service records each started thread under its full name.
  EXPECT_EQ(desktop.threads.started().at(0).name, "orlune.shortcut-capture");
}

TEST_F(ThreadLoopTest, ThreadCreationCanFail) {
  desktop.threads.setThreadCreationFails(true);
  bool ran = false;
  // When creation fails, startThread returns false and the body never runs, even after joinAll.
  EXPECT_FALSE(desktop.threads.startThread("x", ThreadPriority::utility, [&] { ran = true; }));
  desktop.threads.joinAll();
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace orlune::platform
