/*
 * Tests QuitSignals, which catches SIGINT and SIGTERM while exactly one instance is active and
 * passes each signal to a callback later from the event loop, not from the handler. After a signal
 * the disposition goes back to default. Destroying the instance restores the dispositions it
 * found.
 */
#include "platform/linux/quit_signals.h"

#include <gtest/gtest.h>

#include <QTest>
#include <csignal>
#include <vector>

namespace orlune::platform::linux_platform {
namespace {

// Passing null as the new action only reads the current disposition.
void (*currentHandler(int signal))(int) {
  struct sigaction now {};
  ::sigaction(signal, nullptr, &now);
  return now.sa_handler;
}

TEST(QuitSignals, EachSignalReachesTheEventLoopThenItsDefaultComesBack) {
  // Starting from SIG_IGN gives a known non-default value to check the restore against.
  struct sigaction ignoring {};
  ignoring.sa_handler = SIG_IGN;
  struct sigaction before[2];
  ::sigaction(SIGINT, &ignoring, &before[0]);
  ::sigaction(SIGTERM, &ignoring, &before[1]);
  {
    std::vector<int> received;
    QuitSignals caught([&](int signal) { received.push_back(signal); });
    ASSERT_TRUE(caught.isActive());
    EXPECT_FALSE(QuitSignals([](int) {}).isActive()) << "only one may own the signals";

    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_EQ(::raise(SIGINT), 0);
    EXPECT_TRUE(received.empty()) << "nothing runs inside the handler";
    // The callback runs only when the event loop turns.
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == 2; }, 5000));
    EXPECT_EQ(received, (std::vector<int>{SIGTERM, SIGINT}));
    // A second signal would end the process, so a hung shut-down can be interrupted.
    EXPECT_EQ(currentHandler(SIGTERM), SIG_DFL);
    EXPECT_EQ(currentHandler(SIGINT), SIG_DFL);
  }
  // What was there before comes back.
  EXPECT_EQ(currentHandler(SIGTERM), SIG_IGN);
  EXPECT_EQ(currentHandler(SIGINT), SIG_IGN);
  ::sigaction(SIGINT, &before[0], nullptr);
  ::sigaction(SIGTERM, &before[1], nullptr);
}

}  // namespace
}  // namespace orlune::platform::linux_platform
