/*
 * Answers simulated search-tool runs from an in-memory list of files. add and clear edit the list
 * under the mutex, and installSearchTool registers a callback with the simulated processes that
 * passes each run's arguments to answer. answer takes the needle from one of three argument
 * shapes, folds case and diacritics on both the needle and the candidates, and returns the
 * matching paths one per line, in the order they were added.
 */
#include "platform/sim/sim_file_index.h"

#include "platform/text.h"

namespace orlune::platform::sim {
namespace {

std::string folded(std::string_view s) { return text::foldedCaseAndDiacritics(s); }

std::string lastComponent(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The text of the predicate's first literal ('*...*'), unescaped; absent when the
// argument is no predicate of that form.
std::optional<std::string> predicateText(const std::string& argument) {
  constexpr std::string_view head = "kMDItemFSName == '*";
  if (argument.rfind(head, 0) != 0) return std::nullopt;
  std::string out;
  // Scans the text after the head, dropping each backslash and keeping the character it escapes; a
  // star followed by a quote ends the literal, so "kMDItemFSName == '*a\*b*'" yields "a*b". If
  // that closing pair never appears, the result is absent.
  for (std::size_t i = head.size(); i < argument.size(); ++i) {
    char c = argument[i];
    if (c == '\\' && i + 1 < argument.size()) {
      out += argument[++i];
    } else if (c == '*' && i + 1 < argument.size() && argument[i + 1] == '\'') {
      return out;
    } else {
      out += c;
    }
  }
  return std::nullopt;
}

}  // namespace

void SimFileIndex::add(std::string path, std::string contents) {
  std::lock_guard lock(mutex_);
  files_.push_back(File{std::move(path), std::move(contents)});
}

void SimFileIndex::clear() {
  std::lock_guard lock(mutex_);
  files_.clear();
}

SimToolRun SimFileIndex::answer(const std::vector<std::string>& arguments) const {
  std::lock_guard lock(mutex_);
  std::string needle;
  bool contentsToo = false;
  if (arguments.size() == 2 && arguments[0] == "-name") {
    needle = arguments[1];
  } else if (arguments.size() == 1 && predicateText(arguments[0])) {
    needle = *predicateText(arguments[0]);
  } else if (arguments.size() == 1 && !arguments[0].starts_with("-")) {
    needle = arguments[0];
    contentsToo = true;
  } else {
    return SimToolRun{{}, 64};  // a usage error, as the tool gives one
  }
  std::string wanted = folded(needle);
  std::string out;
  for (const auto& file : files_) {
    // Name queries match only the last path component, so /Users/me/notes/plan.txt matches "plan"
    // but not "notes"; only the plain-word query also searches contents.
    bool found = folded(lastComponent(file.path)).find(wanted) != std::string::npos ||
                 (contentsToo && folded(file.contents).find(wanted) != std::string::npos);
    if (found) out += file.path + "\n";
  }
  return SimToolRun{Data(out.begin(), out.end()), 0};
}

void SimFileIndex::installSearchTool(SimProcesses& processes) {
  processes.installTool(toolPath, [this](const std::vector<std::string>& arguments) {
    return answer(arguments);
  });
}

}  // namespace orlune::platform::sim
