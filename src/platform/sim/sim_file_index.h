#pragma once
// The simulated desktop's file index: files with their contents, which the simulated
// search tool answers from with one path per line, for the three kinds of query the
// launcher's file search makes (by name, by name predicate, by name or content).

#include <mutex>
#include <string>
#include <vector>

#include "platform/sim/sim_processes.h"

namespace orlune::platform::sim {

class SimFileIndex {
 public:
  static constexpr const char* toolPath = "/usr/bin/mdfind";

  void add(std::string path, std::string contents);
  void clear();
  // The tool's output for one run, in the order the files were added.
  SimToolRun answer(const std::vector<std::string>& arguments) const;
  // Makes the search tool exist on the simulated desktop, answering from this index.
  void installSearchTool(SimProcesses& processes);

 private:
  struct File {
    std::string path;
    std::string contents;
  };
  mutable std::mutex mutex_;
  std::vector<File> files_;
};

}  // namespace orlune::platform::sim
