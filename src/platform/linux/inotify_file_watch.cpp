#include "platform/linux/inotify_file_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace orlune::platform::linux_platform {
namespace {

// A rename into place, a write closed, a file made or removed: what another writer of a
// stored file does, atomically or not.
constexpr std::uint32_t watchedEvents =
    IN_MOVED_TO | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_ONLYDIR;

}  // namespace

InotifyFileWatch::InotifyFileWatch() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
  if (fd_ < 0) return;
  notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                   [this] { readEvents(); });
}

InotifyFileWatch::~InotifyFileWatch() {
  notifier_.reset();
  if (fd_ >= 0) ::close(fd_);
}

std::optional<Subscription> InotifyFileWatch::watchFolder(const std::filesystem::path& folder,
                                                          Changed changed) {
  if (fd_ < 0) return std::nullopt;
  const int wd = ::inotify_add_watch(fd_, folder.c_str(), watchedEvents);
  if (wd < 0) return std::nullopt;
  const std::uint64_t id = ++next_;
  watches_[wd].emplace(id, std::move(changed));
  return Subscription([this, wd, id] {
    auto it = watches_.find(wd);
    if (it == watches_.end()) return;
    it->second.erase(id);
    if (it->second.empty()) {
      ::inotify_rm_watch(fd_, wd);
      watches_.erase(it);
    }
  });
}

void InotifyFileWatch::readEvents() {
  // Names of one read are told once each, after the read: a watcher may end its watch.
  std::vector<std::pair<int, std::string>> changes;
  std::set<std::pair<int, std::string>> seen;
  alignas(inotify_event) std::array<char, 16 * 1024> buffer{};
  for (;;) {
    const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
    if (n <= 0) break;
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
      inotify_event event{};
      std::memcpy(&event, buffer.data() + at, sizeof event);
      if (event.len > 0) {
        std::string name(buffer.data() + at + sizeof event, ::strnlen(buffer.data() + at + sizeof event, event.len));
        if (seen.emplace(event.wd, name).second) changes.emplace_back(event.wd, std::move(name));
      }
      // A folder gone or replaced: its watch ended with it.
      if (event.mask & IN_IGNORED) watches_.erase(event.wd);
      at += static_cast<ssize_t>(sizeof event + event.len);
    }
  }
  for (const auto& [wd, name] : changes) {
    auto it = watches_.find(wd);
    if (it == watches_.end()) continue;
    // A copy: a watcher may end a watch while it is told.
    std::vector<Changed> told;
    for (const auto& [id, changed] : it->second) told.push_back(changed);
    for (const auto& changed : told) changed(name);
  }
}

}  // namespace orlune::platform::linux_platform
