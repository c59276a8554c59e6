// Ranks the names of a file (one per line) for a query as the launcher does and prints
// the best 16 with their scores, to compare the ranking with other finders on one list.
//   orlune-rank-names NAMES-FILE QUERY
#include <fstream>
#include <iostream>
#include <string>

#include "app/defaults.h"
#include "launcher/launcher_ranking.h"
#include "platform/sim/sim_desktop.h"

int main(int argc, char** argv) {
  using namespace orlune;
  if (argc != 3) {
    std::cerr << "usage: orlune-rank-names NAMES-FILE QUERY\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "cannot read " << argv[1] << "\n";
    return 2;
  }
  platform::sim::SimDesktop desktop;
  desktop.install();
  settings::registerCmdTabDefaults();

  std::vector<launcher::LauncherItem> candidates;
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    candidates.push_back(launcher::LauncherItem::app({"line:" + std::to_string(n), line, ""}));
  }
  launcher::LauncherRanking ranking;
  ranking.setCandidates(std::move(candidates));
  for (const auto& row : ranking.rankedMatches(argv[2]))
    std::cout << row.baseScore << '\t' << row.item.name() << '\n';
  return 0;
}
