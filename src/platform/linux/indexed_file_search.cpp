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
// narrowed to what the launcher asked for before it is read. A second program may run
// beside it to read what the narrowing keeps in memory (`Prepare` takes its output
// first).
class IndexRun final : public ChildProcess {
 public:
  using Narrow = std::function<std::vector<std::string>(std::string_view output)>;
  using Prepare = std::function<void(std::string_view output)>;
  IndexRun(Processes& inner, std::optional<ProcessRequest> request, Narrow narrow,
           std::optional<ProcessRequest> preparing = std::nullopt, Prepare prepare = {})
      : inner_(inner),
        request_(std::move(request)),
        narrow_(std::move(narrow)),
        preparing_(std::move(preparing)),
        prepare_(std::move(prepare)) {}

  bool launch(std::string* error) override {
    std::lock_guard lock(mutex_);
    if (cancelled_) return fail(error, "terminated before launch");
    if (launched_) return fail(error, "already launched");
    launched_ = true;
    // Both at once: neither waits for the other.
    if (preparing_) {
      preparer_ = inner_.makeProcess(*preparing_);
      if (!preparer_->launch(error)) return false;
    }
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
    return (child_ && child_->isRunning()) || (preparer_ && preparer_->isRunning());
  }
  Data readStandardOutputToEnd() override {
    auto [child, preparer] = current();
    if (!child && !preparer && !narrowsWithoutChild()) return {};
    Data raw = child ? child->readStandardOutputToEnd() : Data{};
    if (preparer) {
      Data prepared = preparer->readStandardOutputToEnd();
      // Only a read that ran to its end is kept; the index ends with 1 when it found
      // no such name at all.
      const ProcessExit end = preparer->waitUntilExit();
      if (end.reason == ProcessExit::Reason::exit && (end.status == 0 || end.status == 1) &&
          prepare_)
        prepare_(std::string_view(reinterpret_cast<const char*>(prepared.data()), prepared.size()));
    }
    return joinedLines(narrow_(std::string_view(reinterpret_cast<const char*>(raw.data()), raw.size())));
  }
  ProcessExit waitUntilExit() override {
    auto [child, preparer] = current();
    if (preparer) preparer->waitUntilExit();
    return child ? child->waitUntilExit() : ProcessExit{};
  }
  void terminate() override {
    std::lock_guard lock(mutex_);
    if (!launched_) cancelled_ = true;
    if (child_) child_->terminate();
    if (preparer_) preparer_->terminate();
  }

 private:
  static bool fail(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
  }
  bool narrowsWithoutChild() const {
    std::lock_guard lock(mutex_);
    return launched_ && !cancelled_ && !request_ && narrow_;
  }
  std::pair<std::shared_ptr<ChildProcess>, std::shared_ptr<ChildProcess>> current() const {
    std::lock_guard lock(mutex_);
    return {child_, preparer_};
  }

  Processes& inner_;
  const std::optional<ProcessRequest> request_;
  const Narrow narrow_;
  const std::optional<ProcessRequest> preparing_;
  const Prepare prepare_;
  mutable std::mutex mutex_;
  bool launched_ = false;
  bool cancelled_ = false;
  std::shared_ptr<ChildProcess> child_, preparer_;
};

bool hasGlobOrEscape(std::string_view s) {
  return s.find_first_of("*?[]\\") != std::string_view::npos;
}

// The database files the index reads, in its own order; empty when they are not known.
std::vector<std::string> nameIndexDatabases(const FileIndexTools& tools) {
  if (tools.nameIndex.find("plocate") == std::string::npos) return {};
  std::vector<std::string> files;
  auto addList = [&files](std::string_view list) {
    while (!list.empty()) {
      auto colon = list.find(':');
      if (colon) files.emplace_back(list.substr(0, colon));
      list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    }
  };
  const auto& o = tools.nameIndexOptions;
  for (std::size_t i = 0; i + 1 < o.size(); ++i)
    if (o[i] == "-d" || o[i] == "--database") addList(o[++i]);
  if (files.empty()) files.emplace_back(plocateDatabase);
  if (const char* extra = std::getenv("LOCATE_PATH"); extra && *extra) addList(extra);
  return files;
}

// Calls each(path, name) for every path of a NUL-separated list once, in its order;
// name is the path's last part.
template <class Each>
void forEachListedPath(std::string_view output, Each&& each) {
  std::unordered_set<std::string_view> seen;
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\0', start);
    if (end == std::string_view::npos) end = output.size();
    std::string_view path = output.substr(start, end - start);
    start = end + 1;
    if (path.empty() || !seen.insert(path).second) continue;
    const auto slash = path.rfind('/');
    each(path, slash == std::string_view::npos ? path : path.substr(slash + 1));
  }
}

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
    SearchRun::Kind kind, std::string_view folded, const std::vector<std::string>& options,
    bool markedKept) {
  // The name run reads every name that can match: the predicate run has nothing to add.
  if (kind != SearchRun::Kind::byName || folded.empty()) return std::nullopt;
  // Base names only, one path per NUL (a name may hold a line feed).
  std::vector<std::string> args{"-b", "-0"};
  args.insert(args.end(), options.begin(), options.end());
  if (markedKept) {
    // A query outside ASCII can only be in a name that is too, which are all kept.
    if (!isAscii(folded)) return std::nullopt;
    // The index takes a plain query as a part of the name to look up, and one with
    // wildcards or escapes as a pattern: such a query is matched literally, by
    // reading every name.
    if (hasGlobOrEscape(folded)) {
      args.insert(args.end(), {"-i", "--regex", "--", extendedRegexLiteral(folded)});
    } else {
      args.insert(args.end(), {"-i", "--", std::string(folded)});
    }
    return args;
  }
  // The index looks names up by their bytes, so a name whose letters carry marks the
  // query lacks ("Résumé" for "resume") is found only by reading every name that holds
  // a character outside ASCII; one read of all names, with the query as a second
  // choice, costs less than a look-up followed by that read.
  std::string pattern = "[^ -~]";
  // A query outside ASCII can only be in such a name.
  if (isAscii(folded)) pattern = extendedRegexLiteral(folded) + "|" + pattern;
  // The pattern is ASCII, which the index compares without regard to case in any locale.
  args.insert(args.end(), {"-i", "--regex", "--", pattern});
  return args;
}

std::string MarkedNames::stateOf(const FileIndexTools& tools) {
  auto files = nameIndexDatabases(tools);
  if (files.empty()) return {};
  // The index lists only what its caller may see.
  std::string state = "uid " + std::to_string(::getuid()) + "\n";
  for (const auto& f : files) {
    state += f;
    struct stat st{};
    if (::stat(f.c_str(), &st) == 0) {
      // A rebuilt index is a new file, or the same one written again.
      for (long long v : {static_cast<long long>(st.st_dev), static_cast<long long>(st.st_ino),
                          static_cast<long long>(st.st_size),
                          static_cast<long long>(st.st_mtim.tv_sec),
                          static_cast<long long>(st.st_mtim.tv_nsec),
                          static_cast<long long>(st.st_ctim.tv_sec),
                          static_cast<long long>(st.st_ctim.tv_nsec)})
        state += " " + std::to_string(v);
    } else {
      state += " absent";
    }
    state += "\n";
  }
  return state;
}

std::vector<std::string> MarkedNames::arguments(const std::vector<std::string>& options) {
  std::vector<std::string> args{"-b", "-0"};
  args.insert(args.end(), options.begin(), options.end());
  args.insert(args.end(), {"--regex", "--", "[^ -~]"});
  return args;
}

MarkedNames::List MarkedNames::parse(std::string_view output) {
  List names;
  forEachListedPath(output, [&](std::string_view path, std::string_view name) {
    names.push_back({std::string(path), text::foldedCaseAndDiacritics(name)});
  });
  return names;
}

std::shared_ptr<const MarkedNames::List> MarkedNames::current(const std::string& state) const {
  std::lock_guard lock(mutex_);
  return !state.empty() && state == state_ ? names_ : nullptr;
}

void MarkedNames::keep(std::string state, List names) {
  std::lock_guard lock(mutex_);
  state_ = std::move(state);
  names_ = std::make_shared<const List>(std::move(names));
}

void appendMarkedMatches(const MarkedNames::List& names, std::string_view folded,
                         std::string& output) {
  if (folded.empty()) return;
  for (const auto& n : names) {
    if (n.folded.find(folded) == std::string::npos) continue;
    output += n.path;
    output += '\0';
  }
}

std::vector<std::string> namesKept(std::string_view output, std::string_view folded,
                                   const FileIndexTools& tools) {
  std::vector<std::string> home, elsewhere;
  const std::string homePrefix = tools.home.empty() ? std::string() : tools.home + "/";
  forEachListedPath(output, [&](std::string_view path, std::string_view name) {
    if (text::foldedCaseAndDiacritics(name).find(folded) == std::string::npos) return;
    std::string p(path);
    if (tools.readable && !tools.readable(p)) return;
    (!homePrefix.empty() && p.starts_with(homePrefix) ? home : elsewhere).push_back(std::move(p));
  });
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
    const bool ready = tools_->nameIndexState == FileIndexTools::NameIndex::ready;
    // The names with marked letters come from memory while the index stays the same;
    // they are read again (beside this run's own look-up) once it changed.
    std::string state;
    std::shared_ptr<const MarkedNames::List> kept;
    std::optional<ProcessRequest> reading;
    IndexRun::Prepare keep;
    if (ready && run->kind == SearchRun::Kind::byName && !folded.empty()) {
      state = MarkedNames::stateOf(*tools_);
      kept = marked_->current(state);
      if (!state.empty() && !kept) {
        reading = childRequest(tools_->nameIndex, MarkedNames::arguments(tools_->nameIndexOptions));
        keep = [marked = marked_, state](std::string_view output) {
          marked->keep(state, MarkedNames::parse(output));
        };
      }
    }
    const bool markedKept = !state.empty();
    if (ready) {
      if (auto args = nameIndexArguments(run->kind, folded, tools_->nameIndexOptions, markedKept))
        child = childRequest(tools_->nameIndex, std::move(*args));
    }
    narrow = [folded, tools = tools_, marked = marked_, state, kept,
              markedKept](std::string_view output) {
      if (!markedKept) return namesKept(output, folded, *tools);
      auto names = kept ? kept : marked->current(state);
      std::string all(output);
      if (names) appendMarkedMatches(*names, folded, all);
      return namesKept(all, folded, *tools);
    };
    return std::make_shared<IndexRun>(inner_, std::move(child), std::move(narrow),
                                      std::move(reading), std::move(keep));
  }
  return std::make_shared<IndexRun>(inner_, std::move(child), std::move(narrow));
}

}  // namespace orlune::platform::linux_desktop
