#include "platform/linux/linux_power.h"

#include <QStandardPaths>
#include <QStringList>

namespace orlune::platform::linux_desktop {

LinuxPower::~LinuxPower() {
  for (auto& [id, process] : held_) {
    process->terminate();
    process->waitForFinished(1000);
  }
}

std::optional<std::uint32_t> LinuxPower::createAssertion(const std::string& type, int level,
                                                         const std::string& name) {
  if (type != preventUserIdleDisplaySleep || level != assertionLevelOn) return std::nullopt;
  const QString inhibit = QStandardPaths::findExecutable("systemd-inhibit");
  const QString sleeper = QStandardPaths::findExecutable("sleep");
  if (inhibit.isEmpty() || sleeper.isEmpty()) return std::nullopt;
  auto process = std::make_unique<QProcess>();
  process->setProgram(inhibit);
  process->setArguments({"--what=idle", "--who=orlune", "--why=" + QString::fromStdString(name),
                         "--mode=block", sleeper, "infinity"});
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  process->start();
  if (!process->waitForStarted(1000)) return std::nullopt;
  // Without logind the inhibitor exits at once: the system refused.
  if (process->waitForFinished(150)) return std::nullopt;
  held_[++nextID_] = std::move(process);
  return nextID_;
}

void LinuxPower::releaseAssertion(std::uint32_t id) {
  auto it = held_.find(id);
  if (it == held_.end()) return;
  it->second->terminate();
  it->second->waitForFinished(1000);
  held_.erase(it);
}

}  // namespace orlune::platform::linux_desktop
