#pragma once
// The whole program, wired as at start-up, on the simulated desktop.

#include <ostream>
#include <string>

namespace orlune::program {

struct ProgramOptions {
  std::string scenarioPath;
  std::string picturesDir;  // where "picture" lines write their PNG files
};

// Plays the scenario; returns the process exit status.
int runScenario(const ProgramOptions& options, std::ostream& out, std::ostream& err);

}  // namespace orlune::program
