#pragma once
// File search by name and by content through the system's search tool: three runs per
// query off the main thread, merged without duplicates up to a limit. Every new search
// or cancellation makes the earlier ones stale: their processes are stopped and their
// results never delivered.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/launcher_types.h"

namespace orlune::platform {
class ChildProcess;
class SerialQueue;
}  // namespace orlune::platform

namespace orlune::launcher {

class FileSearchProvider {
 public:
  static constexpr const char* toolPath = "/usr/bin/mdfind";
  static constexpr const char* iCloudDrivePath = "~/Library/Mobile Documents/com~apple~CloudDocs";
  using Completion = std::function<void(std::vector<FileSearchResult>)>;

  FileSearchProvider();
  ~FileSearchProvider();
  FileSearchProvider(const FileSearchProvider&) = delete;
  FileSearchProvider& operator=(const FileSearchProvider&) = delete;

  // Main thread. The completion runs on the main thread, at most once, only while this
  // search is still current; for a query that normalises to nothing, before this
  // returns.
  void search(std::string_view query, std::size_t limit, Completion completion);
  // Makes the current search stale and stops its processes. Main thread.
  void cancel();
  // Lists the cloud-drive folder in the background and ignores the outcome.
  static void primeICloudDriveAccess();

  // Trimmed; one pair of enclosing double quotes or apostrophes removed, then trimmed
  // again.
  static std::string normalizedQuery(std::string_view query);
  // '*' + the query with \ ' * escaped + '*', in apostrophes.
  static std::string metadataWildcardLiteral(std::string_view query);
  // The argument lists of the runs, in order: by name, by name predicate, by content.
  // A query that looks like an option is never passed where it would be read as one.
  static std::vector<std::vector<std::string>> toolRuns(const std::string& normalized);
  // One path per line; lines that are not UTF-8 are dropped.
  static std::vector<std::string> outputPaths(std::string_view output);

  std::uint64_t generation() const;

 private:
  struct State;
  void terminateProcesses();
  // One run of the tool for the search of that generation, on the search queue.
  static std::vector<std::string> runTool(const std::weak_ptr<State>& weak,
                                          std::uint64_t generation,
                                          const std::vector<std::string>& arguments);

  std::shared_ptr<State> state_;
  std::shared_ptr<platform::SerialQueue> queue_;
};

}  // namespace orlune::launcher
