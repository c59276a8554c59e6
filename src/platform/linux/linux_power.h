#pragma once
// Keep-awake on Linux: an idle inhibitor held through logind for as long as a
// `systemd-inhibit` child runs.

#include <QProcess>
#include <map>
#include <memory>

#include "platform/power.h"

namespace orlune::platform::linux_desktop {

class LinuxPower final : public PowerManagement {
 public:
  ~LinuxPower() override;
  std::optional<std::uint32_t> createAssertion(const std::string& type, int level,
                                               const std::string& name) override;
  void releaseAssertion(std::uint32_t id) override;

 private:
  std::map<std::uint32_t, std::unique_ptr<QProcess>> held_;
  std::uint32_t nextID_ = 0;
};

}  // namespace orlune::platform::linux_desktop
