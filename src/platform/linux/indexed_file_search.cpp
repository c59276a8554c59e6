#include "platform/linux/indexed_file_search.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <unordered_set>

#include "platform/text.h"

namespace orlune::platform::linux_desktop {
namespace {

constexpr std::string_view predicateHead = "kMDItemFSName == '*";
constexpr std::string_view predicateMiddle = "*'cd || kMDItemDisplayName == '*";
constexpr std::string_view predicateTail = "*'cd";
constexpr const char* plocateDatabase = "/var/lib/plocate/plocate.db";

// The search tool's quoting of a query inside its wildcard literal.
std::string escapedForPredicate(std::string_view q) {
  std::string out;
  for (char c : q) {
    if (c == '\\' || c == '\'' || c == '*') out += '\\';
    out += c;
  }
  return out;
}

// The text, matched literally by an extended regular expression.
std::string extendedRegexLiteral(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (std::string_view(".[]()|*+?{}^$\\").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

bool isAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

std::string findOnPath(std::string_view name) {
  const char* path = std::getenv("PATH");
  std::string_view dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (!dirs.empty()) {
    auto colon = dirs.find(':');
    std::string_view dir = dirs.substr(0, colon);
    dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
    if (dir.empty() || dir.front() != '/') continue;  // never the working folder
    std::string candidate = std::string(dir) + "/" + std::string(name);
    struct stat st{};
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return {};
}

std::string homeFolder() {
  std::string home;
  if (const char* h = std::getenv("HOME"); h && *h) {
    home = h;
  } else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
    home = pw->pw_dir;
  }
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  return home;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The path of a local file URL; empty for any other.
std::string pathOfFileUrl(std::string_view url) {
  url.remove_prefix(std::string_view("file://").size());
  if (url.starts_with("localhost/")) url.remove_prefix(std::string_view("localhost").size());
  if (!url.starts_with("/")) return {};
  std::string path;
  for (std::size_t i = 0; i < url.size(); ++i) {
    if (url[i] == '%' && i + 2 < url.size() && hexValue(url[i + 1]) >= 0 &&
        hexValue(url[i + 2]) >= 0) {
      path += static_cast<char>(hexValue(url[i + 1]) * 16 + hexValue(url[i + 2]));
      i += 2;
    } else {
      path += url[i];
    }
  }
  return path;
}

// Terminal colours some tools add around their output.
std::string withoutEscapes(std::string_view line) {
  std::string out;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
      i += 2;
      while (i < line.size() && !(line[i] >= '@' && line[i] <= '~')) ++i;
      continue;
    }
    out += line[i];
  }
  return out;
}

Data joinedLines(const std::vector<std::string>& paths) {
  Data out;
  for (const auto& p : paths) {
    out.insert(out.end(), p.begin(), p.end());
    out.push_back('\n');
  }
  return out;
}

// One run of the search tool, answered by an index's own program: its output is
// narrowed to what the launcher asked for before it is read.
class IndexRun final : public ChildProcess {
 public:
  using Narrow = std::function<std::vector<std::string>(std::string_view output)>;
  IndexRun(Processes& inner, std::optional<ProcessRequest> request, Narrow narrow)
      : inner_(inner), request_(std::move(request)), narrow_(std::move(narrow)) {}

  bool launch(std::string* error) override {
    std::lock_guard lock(mutex_);
    if (cancelled_) return fail(error, "terminated before launch");
    if (launched_) return fail(error, "already launched");
    launched_ = true;
    // A run with nothing to ask finds nothing, at once.
    if (!request_) return true;
    child_ = inner_.makeProcess(*request_);
    return child_->launch(error);
  }
  ProcessID processIdentifier() const override {
    std::lock_guard lock(mutex_);
    return child_ ? child_->processIdentifier() : 0;
  }
  bool isRunning() const override {
    std::lock_guard lock(mutex_);
    return child_ && child_->isRunning();
  }
  Data readStandardOutputToEnd() override {
    auto child = current();
    if (!child) return {};
    Data raw = child->readStandardOutputToEnd();
    return joinedLines(narrow_(std::string_view(reinterpret_cast<const char*>(raw.data()), raw.size())));
  }
  ProcessExit waitUntilExit() override {
    auto child = current();
    return child ? child->waitUntilExit() : ProcessExit{};
  }
  void terminate() override {
    std::lock_guard lock(mutex_);
    if (!launched_) cancelled_ = true;
    if (child_) child_->terminate();
  }

 private:
  static bool fail(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
  }
  std::shared_ptr<ChildProcess> current() const {
    std::lock_guard lock(mutex_);
    return child_;
  }

  Processes& inner_;
  const std::optional<ProcessRequest> request_;
  const Narrow narrow_;
  mutable std::mutex mutex_;
  bool launched_ = false;
  bool cancelled_ = false;
  std::shared_ptr<ChildProcess> child_;
};

}  // namespace

FileIndexTools FileIndexTools::find() {
  FileIndexTools tools;
  tools.nameIndex = findOnPath("plocate");
  bool isPlocate = !tools.nameIndex.empty();
  if (!isPlocate) tools.nameIndex = findOnPath("locate");
  if (tools.nameIndex.empty()) {
    tools.nameIndexState = NameIndex::notInstalled;
  } else if (!isPlocate || ::access(plocateDatabase, F_OK) == 0) {
    tools.nameIndexState = NameIndex::ready;
  } else if (const char* extra = std::getenv("LOCATE_PATH"); extra && *extra) {
    // Without the system's database the index program reads none at all: the others
    // are named as the ones to read (it adds them once more; each path is kept once).
    tools.nameIndexOptions = {"-d", extra};
    tools.nameIndexState = NameIndex::ready;
  } else {
    tools.nameIndexState = NameIndex::notBuilt;
  }

  const std::pair<const char*, ContentTool> content[] = {{"localsearch", ContentTool::tracker},
                                                         {"tracker3", ContentTool::tracker},
                                                         {"baloosearch6", ContentTool::baloo},
                                                         {"baloosearch", ContentTool::baloo}};
  for (const auto& [name, kind] : content) {
    tools.contentIndex = findOnPath(name);
    if (tools.contentIndex.empty()) continue;
    tools.contentTool = kind;
    break;
  }
  tools.home = homeFolder();
  // The person's own rights (the real user), whatever this process was granted.
  tools.readable = [](const std::string& path) {
    return ::faccessat(AT_FDCWD, path.c_str(), R_OK, 0) == 0;
  };
  return tools;
}

std::optional<SearchRun> searchRunOf(const std::vector<std::string>& arguments) {
  if (arguments.size() == 2 && arguments[0] == "-name")
    return SearchRun{SearchRun::Kind::byName, arguments[1]};
  if (arguments.size() != 1) return std::nullopt;
  const std::string& a = arguments[0];
  if (a.starts_with(predicateHead)) {
    // Unquote up to the first literal's end, then check that the whole argument is the
    // predicate of that query.
    std::string q;
    for (std::size_t i = predicateHead.size(); i < a.size(); ++i) {
      if (a[i] == '\\' && i + 1 < a.size()) {
        q += a[++i];
      } else if (std::string_view(a).substr(i).starts_with(predicateMiddle)) {
        std::string e = escapedForPredicate(q);
        std::string whole = std::string(predicateHead) + e + std::string(predicateMiddle) + e +
                            std::string(predicateTail);
        if (whole == a) return SearchRun{SearchRun::Kind::byNamePredicate, q};
        break;
      } else {
        q += a[i];
      }
    }
  }
  return SearchRun{SearchRun::Kind::byContent, a};
}

std::optional<std::vector<std::string>> nameIndexArguments(
    SearchRun::Kind kind, std::string_view folded, const std::vector<std::string>& options) {
  // The name run reads every name that can match: the predicate run has nothing to add.
  if (kind != SearchRun::Kind::byName || folded.empty()) return std::nullopt;
  // The index looks names up by their bytes, so a name whose letters carry marks the
  // query lacks ("Résumé" for "resume") is found only by reading every name that holds
  // a character outside ASCII; one read of all names, with the query as a second
  // choice, costs less than a look-up followed by that read.
  std::string pattern = "[^ -~]";
  // A query outside ASCII can only be in such a name.
  if (isAscii(folded)) pattern = extendedRegexLiteral(folded) + "|" + pattern;
  // Base names only, one path per NUL (a name may hold a line feed). The pattern is
  // ASCII, which the index compares without regard to case in any locale.
  std::vector<std::string> args{"-b", "-0"};
  args.insert(args.end(), options.begin(), options.end());
  args.insert(args.end(), {"-i", "--regex", "--", pattern});
  return args;
}

std::vector<std::string> namesKept(std::string_view output, std::string_view folded,
                                   const FileIndexTools& tools) {
  std::vector<std::string> home, elsewhere;
  std::unordered_set<std::string_view> seen;
  const std::string homePrefix = tools.home.empty() ? std::string() : tools.home + "/";
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\0', start);
    if (end == std::string_view::npos) end = output.size();
    std::string_view path = output.substr(start, end - start);
    start = end + 1;
    if (path.empty() || !seen.insert(path).second) continue;
    std::string_view name = path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1);
    if (text::foldedCaseAndDiacritics(name).find(folded) == std::string::npos) continue;
    std::string p(path);
    if (tools.readable && !tools.readable(p)) continue;
    (!homePrefix.empty() && p.starts_with(homePrefix) ? home : elsewhere).push_back(std::move(p));
  }
  home.insert(home.end(), std::make_move_iterator(elsewhere.begin()),
              std::make_move_iterator(elsewhere.end()));
  return home;
}

std::vector<std::string> contentPaths(std::string_view output) {
  std::vector<std::string> paths;
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    if (end == std::string_view::npos) end = output.size();
    std::string line = withoutEscapes(output.substr(start, end - start));
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t url = line.find("file://");
    if (url != std::string::npos) {
      std::size_t stop = line.find_first_of(" \t", url);
      std::string path = pathOfFileUrl(std::string_view(line).substr(url, stop - url));
      if (!path.empty()) paths.push_back(std::move(path));
      continue;
    }
    std::size_t first = line.find_first_not_of(" \t");
    if (first != std::string::npos && line[first] == '/') paths.push_back(line.substr(first));
  }
  return paths;
}

IndexedFileSearch::IndexedFileSearch(Processes& inner, FileIndexTools tools, std::string searchTool)
    : inner_(inner),
      tools_(std::make_shared<const FileIndexTools>(std::move(tools))),
      searchTool_(std::move(searchTool)) {}

std::shared_ptr<ChildProcess> IndexedFileSearch::makeProcess(ProcessRequest request) {
  if (request.executable != searchTool_) return inner_.makeProcess(std::move(request));
  auto run = searchRunOf(request.arguments);
  std::optional<ProcessRequest> child;
  IndexRun::Narrow narrow;
  auto childRequest = [&](std::string executable, std::vector<std::string> arguments) {
    // In a group of its own: stopping the run stops whatever the program started.
    ProcessRequest r{std::move(executable), std::move(arguments), ProcessOutput::pipe,
                     ProcessOutput::discard};
    r.ownProcessGroup = true;
    return r;
  };
  if (run && run->kind == SearchRun::Kind::byContent) {
    if (!tools_->contentIndex.empty()) {
      std::vector<std::string> args;
      if (tools_->contentTool == FileIndexTools::ContentTool::tracker)
        args = {"search", "--disable-snippets"};
      args.insert(args.end(), {"--", run->query});
      child = childRequest(tools_->contentIndex, std::move(args));
    }
    narrow = [readable = tools_->readable](std::string_view output) {
      auto paths = contentPaths(output);
      if (readable) std::erase_if(paths, [&](const std::string& p) { return !readable(p); });
      return paths;
    };
  } else if (run) {
    std::string folded = text::foldedCaseAndDiacritics(run->query);
    if (tools_->nameIndexState == FileIndexTools::NameIndex::ready) {
      if (auto args = nameIndexArguments(run->kind, folded, tools_->nameIndexOptions))
        child = childRequest(tools_->nameIndex, std::move(*args));
    }
    narrow = [folded, tools = tools_](std::string_view output) {
      return namesKept(output, folded, *tools);
    };
  }
  return std::make_shared<IndexRun>(inner_, std::move(child), std::move(narrow));
}

}  // namespace orlune::platform::linux_desktop
