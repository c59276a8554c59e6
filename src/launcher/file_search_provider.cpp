#include "launcher/file_search_provider.h"

#include <unordered_set>

#include "platform/dispatch.h"
#include "platform/file_system.h"
#include "platform/processes.h"
#include "platform/services.h"
#include "platform/text.h"
#include "platform/workspace.h"

namespace orlune::launcher {

struct FileSearchProvider::State {
  // Written on the main thread, read on the search queue.
  std::atomic<std::uint64_t> generation{0};
  // The current search's processes not yet collected; main thread only.
  std::vector<std::shared_ptr<platform::ChildProcess>> processes;
};

namespace {

bool isQuote(char32_t c) { return c == U'"' || c == U'\''; }

}  // namespace

FileSearchProvider::FileSearchProvider() : state_(std::make_shared<State>()) {
  auto bundle = platform::workspace().mainBundleIdentifier();
  queue_ = platform::dispatch().makeSerialQueue(bundle.value_or("orlune") + ".fileSearch");
}

FileSearchProvider::~FileSearchProvider() {
  // Whatever is still running belongs to a search nobody waits for now.
  cancel();
}

std::uint64_t FileSearchProvider::generation() const { return state_->generation.load(); }

std::string FileSearchProvider::normalizedQuery(std::string_view query) {
  std::string trimmed = platform::text::trimmed(query);
  auto characters = platform::text::graphemes(trimmed);
  if (characters.size() > 1 && characters.front() == characters.back() &&
      characters.front().size() == 1 && isQuote(static_cast<unsigned char>(characters.front()[0])))
    return platform::text::trimmed(std::string_view(trimmed).substr(1, trimmed.size() - 2));
  return trimmed;
}

std::string FileSearchProvider::metadataWildcardLiteral(std::string_view query) {
  std::string escaped;
  for (char c : query) {
    if (c == '\\') escaped += "\\\\";
    else if (c == '\'') escaped += "\\'";
    else if (c == '*') escaped += "\\*";
    else escaped += c;
  }
  return "'*" + escaped + "*'";
}

std::vector<std::vector<std::string>> FileSearchProvider::toolRuns(const std::string& q) {
  std::string literal = metadataWildcardLiteral(q);
  std::vector<std::vector<std::string>> runs{
      {"-name", q},
      {"kMDItemFSName == " + literal + "cd || kMDItemDisplayName == " + literal + "cd"}};
  // Alone, a query such as "-live" would be read as an option, and the tool has no
  // marker for the end of its options: that run is left out. After "-name" it is that
  // option's value.
  if (q.empty() || q.front() != '-') runs.push_back({q});
  return runs;
}

std::vector<std::string> FileSearchProvider::outputPaths(std::string_view output) {
  std::vector<std::string> paths;
  std::size_t start = 0;
  while (start <= output.size()) {
    std::size_t end = output.find('\n', start);
    if (end == std::string_view::npos) end = output.size();
    std::string_view line = output.substr(start, end - start);
    // One line that is not UTF-8 costs that line, not the whole output.
    if (!line.empty() && platform::text::isValidUtf8(line)) paths.emplace_back(line);
    start = end + 1;
  }
  return paths;
}

void FileSearchProvider::search(std::string_view query, std::size_t limit, Completion completion) {
  std::string q = normalizedQuery(query);
  std::uint64_t g = ++state_->generation;
  terminateProcesses();
  if (q.empty()) {
    completion({});
    return;
  }
  std::weak_ptr<State> weak = state_;
  queue_->async([weak, g, q = std::move(q), limit, completion = std::move(completion)] {
    std::vector<std::vector<std::string>> outputs;
    for (const auto& arguments : toolRuns(q)) outputs.push_back(runTool(weak, g, arguments));

    std::vector<FileSearchResult> results;
    std::unordered_set<std::string> seen;
    for (const auto& paths : outputs) {
      for (const auto& path : paths) {
        if (results.size() >= limit) break;
        if (seen.insert(path).second) results.push_back(FileSearchResult{path});
      }
    }
    platform::dispatch().async([weak, g, completion, results = std::move(results)]() mutable {
      auto state = weak.lock();
      if (!state || state->generation.load() != g) return;
      state->processes.clear();
      completion(std::move(results));
    });
  });
}

void FileSearchProvider::cancel() {
  ++state_->generation;
  terminateProcesses();
}

void FileSearchProvider::terminateProcesses() {
  // A process not yet launched is marked never to start; one already collected is not
  // signalled, as its number may belong to another process by now.
  for (const auto& process : state_->processes) process->terminate();
  state_->processes.clear();
}

void FileSearchProvider::primeICloudDriveAccess() {
  auto* files = platform::services().fileSystem;
  if (!files) return;
  std::string path = files->expandingTilde(iCloudDrivePath);
  platform::dispatch().globalAsync([files, path] { (void)files->contentsOfFolder(path, false); });
}

std::vector<std::string> FileSearchProvider::runTool(const std::weak_ptr<State>& weak,
                                                     std::uint64_t generation,
                                                     const std::vector<std::string>& arguments) {
  {
    auto state = weak.lock();
    if (!state || state->generation.load() != generation) return {};
  }
  auto* processes = platform::services().processes;
  if (!processes) return {};
  auto process = processes->makeProcess(platform::ProcessRequest{
      FileSearchProvider::toolPath, arguments, platform::ProcessOutput::pipe,
      platform::ProcessOutput::discard});
  bool registered = false;
  platform::dispatch().syncMain([&] {
    auto state = weak.lock();
    if (!state || state->generation.load() != generation) return;
    state->processes.push_back(process);
    registered = true;
  });
  // A stale search starts nothing more.
  if (!registered || !process->launch()) return {};
  platform::Data output = process->readStandardOutputToEnd();
  process->waitUntilExit();
  platform::dispatch().syncMain([&] {
    if (auto state = weak.lock()) std::erase(state->processes, process);
  });
  return FileSearchProvider::outputPaths(
      std::string_view(reinterpret_cast<const char*>(output.data()), output.size()));
}

}  // namespace orlune::launcher
