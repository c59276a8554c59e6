#pragma once
// Keep-awake on Linux: an idle inhibitor held through logind by a `systemd-inhibit`
// child for as long as the child runs.
//
// The child's command is `cat`, reading a pipe whose only writer is this process, so
// the inhibitor ends when the process ends, however it ends (a crash or kill -9
// included): the pipe closes, `cat` reads its end and exits, and `systemd-inhibit` with
// it. A byte sent through `cat` and read back tells that the inhibitor is held: the
// command only runs once logind granted it. The child is started and watched on a
// thread of its own, so the main thread never waits for it.

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/power.h"

namespace orlune::platform {
class Dispatch;
}

namespace orlune::platform::linux_desktop {

class LinuxPower final : public PowerManagement {
 public:
  // How long the inhibitor may take to be granted before the request counts as refused.
  static constexpr int grantTimeoutMilliseconds = 5000;

  // inhibitProgram is looked up in PATH unless it holds a slash; tests give a stand-in.
  explicit LinuxPower(std::string inhibitProgram = "systemd-inhibit");
  // Releases every assertion and waits for the children to end.
  ~LinuxPower() override;
  LinuxPower(const LinuxPower&) = delete;
  LinuxPower& operator=(const LinuxPower&) = delete;

  // Answers on the installed dispatch's main queue.
  void createAssertion(const std::string& type, int level, const std::string& name,
                       Answer answer) override;
  void releaseAssertion(std::uint32_t id) override;

  // Told why the inhibitor could not be held, on the main queue just before the refusal
  // is answered (what the inhibiting program said, or why it could not be run).
  using RefusalReport = std::function<void(const std::string& why)>;
  void setRefusalReport(RefusalReport report) { refusalReport_ = std::move(report); }

  // Asks the inhibiting program, on a thread of its own, whether the system's inhibitor
  // service answers (listing the inhibitors held is all it asks). `answer` runs on the
  // installed dispatch's main queue: empty when it answers, else why not, and from then
  // on the service is not available. Until then it counts as available. Once, at start.
  using ProbeAnswer = std::function<void(const std::string& whyNot)>;
  void probe(ProbeAnswer answer);
  bool isAvailable() const override { return available_.load(); }

 private:
  struct Inhibitor;
  static void watch(std::shared_ptr<Inhibitor> inhibitor, std::string program, std::string why,
                    Dispatch& dispatch, std::function<void(bool, std::string)> answer);

  static std::string runProbe(const std::string& program, std::mutex& mutex, pid_t& child,
                              const bool& stopping);

  const std::string program_;
  RefusalReport refusalReport_;
  std::atomic<bool> available_{true};
  std::thread prober_;
  std::mutex probeMutex_;
  pid_t probeChild_ = 0;  // while the probe runs
  bool stopping_ = false;  // no probe starts once set
  std::mutex mutex_;
  std::map<std::uint32_t, std::shared_ptr<Inhibitor>> inhibitors_;
  std::uint32_t nextID_ = 0;
};

}  // namespace orlune::platform::linux_desktop
