#include "platform/linux/linux_power.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <semaphore>
#include <sstream>
#include <vector>

#include "platform/services.h"
#include "platform/sim/sim_dispatch.h"
#include "support/temp_folder.h"

namespace orlune::platform::linux_desktop {
namespace {

namespace fs = std::filesystem;
constexpr int boundMilliseconds = 10000;  // a bound for a failing test, never reached

// The simulated main queue, which also says when work arrives from another thread, so
// a test can wait for the inhibitor's answer without sleeping.
class SignallingDispatch final : public Dispatch {
 public:
  double now() const override { return sim.now(); }
  double wallClock() const override { return sim.wallClock(); }
  bool isMainThread() const override { return sim.isMainThread(); }
  void async(Task task) override {
    sim.async(std::move(task));
    arrived.release();
  }
  void syncMain(const Task& task) override { sim.syncMain(task); }
  std::shared_ptr<WorkItem> asyncAfter(double s, Task task) override {
    return sim.asyncAfter(s, std::move(task));
  }
  std::shared_ptr<Timer> scheduleTimer(double i, bool r, Task task) override {
    return sim.scheduleTimer(i, r, std::move(task));
  }
  std::shared_ptr<SerialQueue> makeSerialQueue(std::string label) override {
    return sim.makeSerialQueue(std::move(label));
  }
  void globalAsync(Task task) override { async(std::move(task)); }

  // Waits for the next piece of work from another thread and runs the main queue.
  bool runNextArrival() {
    if (!arrived.try_acquire_for(std::chrono::milliseconds(boundMilliseconds))) return false;
    sim.runUntilIdle();
    return true;
  }

  sim::SimDispatch sim;
  std::counting_semaphore<> arrived{0};
};

// True when every writer of the pipe has gone.
bool pipeEnds(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, boundMilliseconds) <= 0) return false;
  char byte;
  return ::read(fd, &byte, 1) == 0;
}

class LinuxPowerTest : public ::testing::Test {
 protected:
  LinuxPowerTest() {
    Services s = services();
    s.dispatch = &dispatch;
    install(s);
  }
  ~LinuxPowerTest() override { install(previous); }

  // A stand-in for systemd-inhibit: it notes its arguments and runs the command after
  // its options, or fails as logind does when it refuses.
  std::string standIn(bool grants) {
    auto path = folder / (grants ? "inhibit" : "refusing-inhibit");
    std::ofstream(path) << "#!/bin/sh\n"
                        << "printf '%s\\n' \"$@\" > '" << (folder / "arguments").string() << "'\n"
                        << (grants ? ""
                                   : "echo 'Failed to connect to bus: No such file' >&2\n"
                                     "echo 'second line' >&2\nexit 1\n")
                        << "while [ $# -gt 0 ]; do case \"$1\" in --*) shift ;; *) break ;; "
                           "esac; done\n"
                        << "exec \"$@\"\n";
    fs::permissions(path, fs::perms::owner_all);
    return path.string();
  }
  std::string arguments() {
    std::ifstream in(folder / "arguments");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Asks and waits for the answer.
  std::optional<std::optional<std::uint32_t>> request(LinuxPower& power, std::string type) {
    std::optional<std::optional<std::uint32_t>> answer;
    power.createAssertion(type, PowerManagement::assertionLevelOn, "keeping awake",
                          [&](std::optional<std::uint32_t> id) { answer = id; });
    while (!answer && dispatch.runNextArrival()) {
    }
    return answer;
  }

  Services previous = services();
  SignallingDispatch dispatch;
  testing::TempFolder folder;
};

TEST_F(LinuxPowerTest, HoldsTheInhibitorUntilReleased) {
  // The inhibitor's command inherits this pipe's writing end: it ends when the pipe does.
  int witness[2];
  ASSERT_EQ(::pipe(witness), 0);
  LinuxPower power(standIn(true));
  auto answer = request(power, PowerManagement::preventUserIdleDisplaySleep);
  ::close(witness[1]);
  ASSERT_TRUE(answer && *answer);
  EXPECT_NE(**answer, 0u);
  EXPECT_EQ(arguments(), "--what=idle\n--who=orlune\n--why=keeping awake\n--mode=block\ncat\n");

  power.releaseAssertion(**answer);
  EXPECT_TRUE(pipeEnds(witness[0]));
  ::close(witness[0]);
}

TEST_F(LinuxPowerTest, ARefusalOrAMissingProgramAnswersNoAndSaysWhy) {
  const std::optional<std::optional<std::uint32_t>> answeredNo(std::in_place, std::nullopt);
  std::vector<std::string> reasons;
  auto note = [&](const std::string& why) { reasons.push_back(why); };

  const std::string refusingProgram = standIn(false);
  LinuxPower refusing(refusingProgram);
  refusing.setRefusalReport(note);
  EXPECT_EQ(request(refusing, PowerManagement::preventUserIdleDisplaySleep), answeredNo);
  EXPECT_NE(arguments(), "");  // it did run
  ASSERT_EQ(reasons.size(), 1u);
  EXPECT_EQ(reasons[0], refusingProgram + ": Failed to connect to bus: No such file");

  const std::string missingProgram = (folder / "no-such-program").string();
  LinuxPower missing(missingProgram);
  missing.setRefusalReport(note);
  EXPECT_EQ(request(missing, PowerManagement::preventUserIdleDisplaySleep), answeredNo);
  ASSERT_EQ(reasons.size(), 2u);
  EXPECT_EQ(reasons[1], missingProgram + " could not be started (No such file or directory)");

  LinuxPower granting(standIn(true));
  granting.setRefusalReport(note);
  EXPECT_EQ(request(granting, "PreventSystemSleep"), answeredNo);
  ASSERT_TRUE(request(granting, PowerManagement::preventUserIdleDisplaySleep).value());
  EXPECT_EQ(reasons.size(), 2u);  // neither a request of another kind nor a grant says why
}

TEST_F(LinuxPowerTest, QuittingDoesNotWaitForAnInhibitorStillUnanswered) {
  // One that never answers, as when the system's bus is slow; it says when it has the
  // probe, so the request is surely waiting for its answer.
  const auto started = folder / "started";
  ASSERT_EQ(::mkfifo(started.c_str(), 0600), 0);
  const int startedFd = ::open(started.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(startedFd, 0);
  const auto path = folder / "silent-inhibit";
  std::ofstream(path) << "#!/bin/sh\nhead -c 1 >/dev/null\necho started > '" << started.string()
                      << "'\nexec sleep 600\n";
  fs::permissions(path, fs::perms::owner_all);
  std::vector<std::string> reasons;
  std::optional<std::optional<std::uint32_t>> answer;
  std::chrono::steady_clock::time_point start;
  {
    LinuxPower power(path.string());
    power.setRefusalReport([&](const std::string& why) { reasons.push_back(why); });
    power.createAssertion(PowerManagement::preventUserIdleDisplaySleep,
                          PowerManagement::assertionLevelOn, "keeping awake",
                          [&](std::optional<std::uint32_t> id) { answer = id; });
    pollfd p{startedFd, POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, boundMilliseconds), 1);
    start = std::chrono::steady_clock::now();
  }
  ::close(startedFd);
  const auto waited = std::chrono::steady_clock::now() - start;
  // Well short of the time a request is given to be granted.
  EXPECT_LT(waited, std::chrono::milliseconds(LinuxPower::grantTimeoutMilliseconds / 2));
  dispatch.sim.runUntilIdle();
  ASSERT_TRUE(answer);
  EXPECT_FALSE(*answer);
  EXPECT_TRUE(reasons.empty());  // given up by the program itself: nothing to report
}

// Asked at start whether the system's service answers: by listing the inhibitors, which
// holds none.
TEST_F(LinuxPowerTest, TheProbeAtStartTellsWhetherTheServiceAnswers) {
  auto probe = [&](LinuxPower& power) {
    std::optional<std::string> whyNot;
    power.probe([&](const std::string& why) { whyNot = why; });
    while (!whyNot && dispatch.runNextArrival()) {
    }
    return whyNot;
  };
  LinuxPower answering(standIn(true));
  EXPECT_TRUE(answering.isAvailable());
  EXPECT_EQ(probe(answering), "");
  EXPECT_EQ(arguments(), "--list\n--no-pager\n--no-legend\n");
  EXPECT_TRUE(answering.isAvailable());

  const std::string refusingProgram = standIn(false);
  LinuxPower refusing(refusingProgram);
  EXPECT_EQ(probe(refusing), refusingProgram + ": Failed to connect to bus: No such file");
  EXPECT_FALSE(refusing.isAvailable());

  const std::string missingProgram = (folder / "no-such-program").string();
  LinuxPower missing(missingProgram);
  EXPECT_EQ(probe(missing), missingProgram + " could not be started (No such file or directory)");
  EXPECT_FALSE(missing.isAvailable());
}

TEST_F(LinuxPowerTest, QuittingDoesNotWaitForAProbeStillUnanswered) {
  const auto started = folder / "started";
  ASSERT_EQ(::mkfifo(started.c_str(), 0600), 0);
  const int startedFd = ::open(started.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(startedFd, 0);
  const auto path = folder / "silent-inhibit";
  std::ofstream(path) << "#!/bin/sh\necho started > '" << started.string()
                      << "'\nexec sleep 600\n";
  fs::permissions(path, fs::perms::owner_all);
  bool answered = false;
  std::chrono::steady_clock::time_point start;
  {
    LinuxPower power(path.string());
    power.probe([&](const std::string&) { answered = true; });
    pollfd p{startedFd, POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, boundMilliseconds), 1);
    start = std::chrono::steady_clock::now();
  }
  ::close(startedFd);
  EXPECT_LT(std::chrono::steady_clock::now() - start,
            std::chrono::milliseconds(LinuxPower::grantTimeoutMilliseconds / 2));
  dispatch.sim.runUntilIdle();
  EXPECT_FALSE(answered);  // given up by the program itself: nothing to tell
}

TEST_F(LinuxPowerTest, TheInhibitorEndsWithAProcessThatIsKilled) {
  int witness[2], held[2];
  ASSERT_EQ(::pipe(witness), 0);
  ASSERT_EQ(::pipe(held), 0);
  const std::string program = standIn(true);
  pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    // The holder: takes the inhibitor, says so, and waits to be killed.
    ::close(held[0]);
    ::close(witness[0]);
    LinuxPower power(program);
    auto answer = request(power, PowerManagement::preventUserIdleDisplaySleep);
    const char ok = answer && *answer ? 'y' : 'n';
    if (::write(held[1], &ok, 1) != 1) ::_exit(1);
    for (;;) ::pause();
  }
  ::close(held[1]);
  ::close(witness[1]);
  char ok = 0;
  pollfd p{held[0], POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, boundMilliseconds), 1);
  ASSERT_EQ(::read(held[0], &ok, 1), 1);
  EXPECT_EQ(ok, 'y');

  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  EXPECT_TRUE(pipeEnds(witness[0]));
  ::close(witness[0]);
  ::close(held[0]);
}

}  // namespace
}  // namespace orlune::platform::linux_desktop
