#pragma once
// File-change watches through inotify, read on the Qt main loop.

#include <cstdint>
#include <map>
#include <memory>

#include "platform/file_watch.h"

class QSocketNotifier;

namespace orlune::platform::linux_platform {

class InotifyFileWatch final : public FileWatch {
 public:
  InotifyFileWatch();
  ~InotifyFileWatch() override;
  InotifyFileWatch(const InotifyFileWatch&) = delete;
  InotifyFileWatch& operator=(const InotifyFileWatch&) = delete;

  std::optional<Subscription> watchFolder(const std::filesystem::path& folder,
                                          Changed changed) override;

 private:
  void readEvents();

  int fd_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::uint64_t next_ = 0;
  // Watches of one folder share its descriptor.
  std::map<int, std::map<std::uint64_t, Changed>> watches_;
};

}  // namespace orlune::platform::linux_platform
