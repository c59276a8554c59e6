#include "app/program/program.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/program/scenario_desktop_verbs.h"
#include "app/program/scenario_input_verbs.h"
#include "app/program/scenario_pasteboard_verbs.h"
#include "app/program/scenario_runner.h"
#include "app/program/scenario_screenshot_verbs.h"
#include "app/program/scenario_expansion_verbs.h"
#include "app/program/scenario_snippets_verbs.h"
#include "app/program/scenario_window_verbs.h"
#include "app/ui/app_delegate.h"
#include "app/ui/orlune_app.h"
#include "app/window_bridges.h"
#include "platform/sim/sim_desktop.h"
#include "switcher/ui/switcher_panel_controller.h"

namespace orlune::program {

namespace {

void addProgramVerbs(ScenarioRunner& r, app::AppDelegate& delegate, const ProgramOptions& options) {
  // picture switcher FILE: a PNG of the switcher panel as it is shown now.
  r.addAction("picture", [&r, &delegate, options](const ScenarioLine& l) {
    expectArgCount(l, 2, 2);
    if (l.args[0] != "switcher" && l.args[0] != "snippets")
      badLine("pictures can be taken of: switcher, snippets");
    std::filesystem::path path = l.args[1];
    if (!options.picturesDir.empty()) path = std::filesystem::path(options.picturesDir) / path;
    std::error_code ec;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    if (l.args[0] == "snippets") {
      if (!writeSnippetsPicture(delegate, path.string()))
        expectationFailed("the Snippets window is not open to take a picture of");
      r.emit("picture written: " + path.string());
      return;
    }
    auto* panel = delegate.panelController();
    if (!panel || !panel->writePicture(path.string()))
      expectationFailed("no switcher is shown to take a picture of");
    r.emit("picture written: " + path.string());
  });
  r.addAction("open", [](const ScenarioLine& l) {
    expectArgCount(l, 1, 1);
    // As the program's menu commands do.
    if (l.args[0] == "snippets") {
      app::SnippetsWindowBridge::shared().openSnippets();
    } else if (l.args[0] == "settings") {
      app::SettingsWindowBridge::shared().openSettings();
    } else {
      badLine("write: open snippets, or open settings");
    }
  });
}

}  // namespace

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
  addInputVerbs(runner);
  addWindowVerbs(runner);
  addPasteboardVerbs(runner, std::filesystem::path(options.scenarioPath).parent_path().string());
  addScreenshotVerbs(runner);
  addExpansionVerbs(runner, std::filesystem::path(options.scenarioPath).parent_path().string());

  // The program starts at a "start" line, or before the first line when there is none,
  // so a scenario can set up the desktop (trust, screens) as it is at login.
  auto delegate = std::make_shared<app::AppDelegate>();
  app::OrluneApp application(delegate);
  application.body();
  bool started = false;
  auto start = [&] {
    if (started) badLine("the program has already started");
    started = true;
    runner.emit("orlune started");
    delegate->applicationDidFinishLaunching();
  };
  runner.addAction("start", [&](const ScenarioLine& l) {
    expectArgCount(l, 0, 0);
    start();
  });
  addProgramVerbs(runner, *delegate, options);
  addSnippetsVerbs(runner, *delegate, std::filesystem::path(options.scenarioPath).parent_path().string());
  delegate->onAccessibilityRetry = [&runner](bool trusted) {
    runner.emit(trusted ? "accessibility retry: trusted, starting the event tap"
                        : "accessibility retry: not trusted yet");
  };
  bool hasStartLine = std::any_of(lines.begin(), lines.end(),
                                  [](const ScenarioLine& l) { return l.verb == "start"; });
  if (!hasStartLine) {
    start();
    runner.settle();
  }
  int status = runner.run(lines, err);
  if (started) {
    delegate->applicationWillTerminate();
    runner.settle();
    runner.emit("orlune quit");
  }
  return status;
}

}  // namespace orlune::program
