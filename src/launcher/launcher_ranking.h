#pragma once
// Ranking the main mode's candidates for a query: every candidate's name prepared once
// (until the applications or snippets change), scored per keystroke without
// allocating, ordered with complete tie-breaks, cut to the best rows.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/launcher_item.h"
#include "launcher/name_matching.h"

namespace orlune::launcher {

class LauncherRanking {
 public:
  static constexpr std::size_t resultLimit = 16;

  // What can be a candidate, in candidate order; the enabled flags, the screenshot
  // switch and keep-awake's title are read at each ranking, not here.
  void setCandidates(std::vector<LauncherItem> items);
  // Candidate positions in the recents list change only when the list does.
  void setRecents(const std::vector<std::string>& recentIDs);

  // At most resultLimit rows, best first. query is as typed (case unchanged).
  std::vector<LauncherItem> rankedItems(std::string_view query);

  struct Ranked {
    LauncherItem item;
    int baseScore;
    int recentBoost;
  };
  // The same rows with their scores.
  std::vector<Ranked> rankedMatches(std::string_view query);

  // max(0, 80 - 10 p) for the first position p of id in the list, else 0.
  static int recentBoost(const std::string& id, const std::vector<std::string>& recentIDs);

 private:
  struct Candidate {
    explicit Candidate(LauncherItem i) : item(std::move(i)) {}
    LauncherItem item;
    PreparedName name;
    std::string sortKey;  // the shown name, in the locale's case-insensitive order
    std::string canonicalID;
    int boost = 0;
    bool isSnippet = false;
    // Keep-awake's other title, used while keep-awake is on.
    std::optional<PreparedName> altName;
    std::string altSortKey;
  };
  struct Match {
    int base;
    int total;
    std::uint32_t index;
    bool useAlt;
  };
  bool before(const Match& a, const Match& b) const;
  // Scores every candidate and sorts the best to the front; returns how many count.
  std::size_t rank(std::string_view query);

  std::vector<Candidate> candidates_;
  std::vector<std::string> recentIDs_;
  std::vector<Match> matches_;  // kept between rankings: no allocation per keystroke
};

}  // namespace orlune::launcher
