#include "app/program/program.h"

#include <fstream>
#include <sstream>

#include "app/program/scenario_desktop_verbs.h"
#include "app/program/scenario_runner.h"
#include "platform/sim/sim_desktop.h"

namespace orlune::program {

int runScenario(const ProgramOptions& options, std::ostream& out, std::ostream& err) {
  std::ifstream file(options.scenarioPath);
  if (!file) {
    err << "cannot read scenario " << options.scenarioPath << '\n';
    return 2;
  }
  std::stringstream source;
  source << file.rdbuf();

  std::vector<ScenarioLine> lines;
  try {
    lines = parseScenario(source.str());
  } catch (const ScenarioError& e) {
    err << e.what() << '\n';
    return 2;
  }

  // Settings live in memory: a scenario never touches the user's stored data.
  platform::sim::SimDesktop desktop;
  desktop.install();
  ScenarioRunner runner(desktop, out);
  addDesktopVerbs(runner);
  return runner.run(lines, err);
}

}  // namespace orlune::program
