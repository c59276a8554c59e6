#pragma once
// File-change watches that a test drives: a change it reports reaches the watchers of
// the file's folder on the simulated main queue.

#include <cstdint>
#include <map>

#include "platform/file_watch.h"

namespace orlune::platform::sim {

class SimDispatch;

class SimFileWatch final : public FileWatch {
 public:
  explicit SimFileWatch(SimDispatch& dispatch) : dispatch_(dispatch) {}
  std::optional<Subscription> watchFolder(const std::filesystem::path& folder,
                                          Changed changed) override;
  // Says that the file changed, as the system would after a write or a rename to it.
  void fileChanged(const std::filesystem::path& file);
  std::size_t watchCount() const { return watches_.size(); }

 private:
  struct Watch {
    std::filesystem::path folder;
    Changed changed;
  };
  SimDispatch& dispatch_;
  std::uint64_t next_ = 0;
  std::map<std::uint64_t, Watch> watches_;
};

}  // namespace orlune::platform::sim
