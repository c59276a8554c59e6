#pragma once
// File search on Linux: the launcher asks the search tool for three kinds of query (by
// name, by a name predicate, by content) and reads one path per line. Here the system's
// file-name index (plocate, else locate) answers the two name queries, matching base
// names without regard to case and diacritics, and the desktop's content index (its
// command line) answers the third. Every other process request passes through.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/processes.h"

namespace orlune::platform::linux_desktop {

struct FileIndexTools {
  enum class NameIndex { ready, notInstalled, notBuilt };
  enum class ContentTool { none, tracker, baloo };

  std::string nameIndex;                      // plocate or locate; empty when neither
  std::vector<std::string> nameIndexOptions;  // such as the database to read
  NameIndex nameIndexState = NameIndex::notInstalled;
  std::string contentIndex;  // the content index's command line; empty when none
  ContentTool contentTool = ContentTool::none;
  std::string home;  // its files come first
  // Whether the person may read the file.
  std::function<bool(const std::string& path)> readable;

  // The tools installed on this system, found on PATH; the index's database is the
  // system's, or LOCATE_PATH's when the system has none yet.
  static FileIndexTools find();
};

// The search tool's arguments, understood.
struct SearchRun {
  enum class Kind { byName, byNamePredicate, byContent };
  Kind kind;
  std::string query;
  friend bool operator==(const SearchRun&, const SearchRun&) = default;
};
std::optional<SearchRun> searchRunOf(const std::vector<std::string>& arguments);

// The arguments for the file-name index (after its path), or none when that run has
// nothing to ask it. `folded` is the query folded for matching. With the names that
// hold letters outside ASCII kept apart (`markedKept`), the index is asked only for
// the query itself, which it answers from its own look-up.
std::optional<std::vector<std::string>> nameIndexArguments(SearchRun::Kind kind,
                                                           std::string_view folded,
                                                           const std::vector<std::string>& options,
                                                           bool markedKept = false);

// The names whose base name holds a character outside ASCII ("Résumé"), which the index
// cannot match by bytes against a query without the marks: read once with
// `markedNamesArguments` and kept, with each base name folded, until the index's files
// change.
class MarkedNames {
 public:
  struct Name {
    std::string path;
    std::string folded;  // the base name, folded for matching
  };
  using List = std::vector<Name>;
  // The index's files as they stand (which they are, their identity, size and time)
  // and whose rights read them; empty when the files the index reads are not known.
  static std::string stateOf(const FileIndexTools& tools);
  static std::vector<std::string> arguments(const std::vector<std::string>& options);
  // The index's output of that read (paths ended by NUL).
  static List parse(std::string_view output);

  // The names read in this state of the index; null when none were.
  std::shared_ptr<const List> current(const std::string& state) const;
  void keep(std::string state, List names);

 private:
  mutable std::mutex mutex_;
  std::string state_;
  std::shared_ptr<const List> names_;
};
// The paths of the kept names whose folded base name holds the folded query, each
// ended by NUL, after the index's own output.
void appendMarkedMatches(const MarkedNames::List& names, std::string_view folded,
                         std::string& output);
// The index's output (paths ended by NUL) narrowed to files whose base name holds the
// folded query and that the person may read, the home's first, each once.
std::vector<std::string> namesKept(std::string_view output, std::string_view folded,
                                   const FileIndexTools& tools);
// The paths a content index's command line printed (file URLs or paths, one a line,
// among headings and timings).
std::vector<std::string> contentPaths(std::string_view output);

class IndexedFileSearch final : public Processes {
 public:
  IndexedFileSearch(Processes& inner, FileIndexTools tools,
                    std::string searchTool = "/usr/bin/mdfind");
  std::shared_ptr<ChildProcess> makeProcess(ProcessRequest request) override;
  const FileIndexTools& tools() const { return *tools_; }

 private:
  Processes& inner_;
  // Shared with the runs, which may outlive this.
  const std::shared_ptr<const FileIndexTools> tools_;
  const std::shared_ptr<MarkedNames> marked_ = std::make_shared<MarkedNames>();
  const std::string searchTool_;
};

}  // namespace orlune::platform::linux_desktop
