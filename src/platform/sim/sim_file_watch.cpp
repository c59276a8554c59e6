/*
 * Keeps folder watches in a map keyed by increasing ids. Each fileChanged call from a test queues
 * one main-queue task per watch on the file's parent folder, and dropping the returned
 * Subscription erases the watch.
 */
#include "platform/sim/sim_file_watch.h"

#include <system_error>

#include "platform/sim/sim_dispatch.h"

namespace orlune::platform::sim {

std::optional<Subscription> SimFileWatch::watchFolder(const std::filesystem::path& folder,
                                                      Changed changed) {
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) return std::nullopt;
  const std::uint64_t id = ++next_;
  watches_.emplace(id, Watch{folder, std::move(changed)});
  return Subscription([this, id] { watches_.erase(id); });
}

void SimFileWatch::fileChanged(const std::filesystem::path& file) {
  for (const auto& [id, watch] : watches_) {
    if (watch.folder != file.parent_path()) continue;
    // The task looks the id up again, so a watch removed before the task runs is not called.
    dispatch_.async([this, id = id, name = file.filename().string()] {
      if (auto it = watches_.find(id); it != watches_.end()) it->second.changed(name);
    });
  }
}

}  // namespace orlune::platform::sim
