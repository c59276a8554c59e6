/*
 * Plays a scenario file against the whole program on a simulated desktop. The file is read and
 * parsed, the runner gets its verb tables, and ScenarioProgram owns the program's objects from
 * start until quit. Verbs that reach the program go through ScenarioProgram::delegate, which
 * rejects lines before start or after quit. A quit asked for from inside the program waits for the
 * afterEachLine hook, so shut-down happens between lines.
 */
#include "app/program/program.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "app/program/scenario_clipboard_verbs.h"
#include "app/program/scenario_desktop_verbs.h"
#include "app/program/scenario_input_verbs.h"
#include "app/program/scenario_launcher_verbs.h"
#include "app/program/scenario_modal_watch.h"
#include "app/program/scenario_pasteboard_verbs.h"
#include "app/program/scenario_runner.h"
#include "app/program/scenario_screenshot_verbs.h"
#include "app/program/scenario_expansion_verbs.h"
#include "app/program/scenario_service_verbs.h"
#include "app/program/scenario_settings_verbs.h"
#include "app/program/scenario_snippets_verbs.h"
#include "app/program/scenario_window_verbs.h"
#include "app/ui/app_delegate.h"
#include "app/ui/orlune_app.h"
#include "app/window_bridges.h"
#include "clipboard/clipboard_history_store.h"
#include "launcher/ui/launcher_controller.h"
#include "platform/sim/sim_desktop.h"
#include "platform/ui/qt_startup.h"
#include "switcher/ui/switcher_panel_controller.h"

namespace orlune::program {

namespace {

// The program's objects exist from the "start" line until it quits, so the lines
// before it set up the desktop as it is at login.
class ScenarioProgram {
 public:
  explicit ScenarioProgram(ScenarioRunner& runner) : runner_(runner) {}
  // Quits first and restores the environment afterwards, so shut-down still sees what the scenario
  // set. Each saved variable is then set back, or unset if it was unset before.
  ~ScenarioProgram() {
    quit();
    for (const auto& [name, value] : savedEnvironment_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }

  // state_ only moves forward, so a second "start" is rejected even after a quit.
  void start() {
    if (state_ != State::notStarted) badLine("the program has already started");
    state_ = State::running;
    runner_.emit("orlune started");
    delegate_ = std::make_shared<app::AppDelegate>();
    // The history watch subscribes before the application body is built, so changes made during
    // launch are printed as well.
    historyWatch_ = watchClipboardHistory(runner_, delegate_->clipboardHistory());
    application_ = std::make_unique<app::OrluneApp>(delegate_);
    application_->body();
    delegate_->onAccessibilityRetry = [this](bool trusted) {
      runner_.emit(trusted ? "accessibility retry: trusted, starting the event tap"
                           : "accessibility retry: not trusted yet");
    };
    delegate_->applicationDidFinishLaunching();
  }

  // The shut-down sequence; the process then ends, and with it everything it held.
  void quit() {
    // Called from the destructor, the afterEachLine hook and the end of runScenario; only the
    // first call while running does anything.
    if (state_ != State::running) return;
    state_ = State::quit;
    runner_.emit("orlune quitting");
    delegate_->applicationWillTerminate();
    // The runner settles once after the termination hook and again after the objects are released,
    // both before the final line is emitted.
    runner_.settle();
    application_.reset();
    historyWatch_.reset();
    delegate_.reset();
    runner_.settle();
    runner_.emit("orlune quit");
  }

  void setEnvironment(const std::string& name, const std::string& value) {
    if (state_ != State::notStarted) badLine("env comes before the program starts");
    if (name.empty() || name.find('=') != std::string::npos) badLine("'" + name + "' is no name");
    // Only the first value seen is saved, so setting a name twice still restores its value from
    // before the scenario. A variable that was unset is recorded as nullopt.
    if (!savedEnvironment_.contains(name)) {
      const char* old = std::getenv(name.c_str());
      savedEnvironment_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    ::setenv(name.c_str(), value.c_str(), 1);
    runner_.emit("environment " + name + "=" + value);
  }

  // Every verb that reaches the program comes through here, so such a line before "start" or after
  // quit fails as a bad line.
  app::AppDelegate& delegate() {
    if (state_ == State::notStarted) badLine("the program has not started yet");
    if (state_ == State::quit) badLine("the program has quit");
    return *delegate_;
  }

 private:
  enum class State { notStarted, running, quit };
  ScenarioRunner& runner_;
  State state_ = State::notStarted;
  std::shared_ptr<app::AppDelegate> delegate_;
  std::unique_ptr<app::OrluneApp> application_;
  platform::Subscription historyWatch_;
  std::map<std::string, std::optional<std::string>> savedEnvironment_;
};

// The picture action copies the options. The other actions hold references to program, which lives
// until runScenario returns.
void addProgramVerbs(ScenarioRunner& r, ScenarioProgram& program, const ProgramOptions& options) {
  r.addAction("start", [&program](const ScenarioLine& l) {
    expectArgCount(l, 0, 0);
    program.start();
  });
  r.addAction("env", [&program](const ScenarioLine& l) {
    expectArgCount(l, 2, 2);
    program.setEnvironment(l.args[0], l.args[1]);
  });
  // picture switcher FILE: a PNG of the switcher panel as it is shown now.
  r.addAction("picture", [&r, &program, options](const ScenarioLine& l) {
    expectArgCount(l, 2, 3);
    if (l.args[0] != "switcher" && l.args[0] != "snippets" && l.args[0] != "settings" &&
        l.args[0] != "launcher")
      badLine("pictures can be taken of: switcher, launcher, snippets, settings TAB");
    // The settings subject needs exactly three arguments and every other subject exactly two.
    // "picture settings general out.png" passes, while "picture switcher a b" fails.
    if ((l.args[0] == "settings") != (l.args.size() == 3)) badLine("write: picture settings TAB FILE");
    auto& delegate = program.delegate();
    std::filesystem::path path = l.args.back();
    // A relative FILE goes under picturesDir. An absolute FILE is kept as it is, because joining
    // an absolute path replaces the base.
    if (!options.picturesDir.empty()) path = std::filesystem::path(options.picturesDir) / path;
    std::error_code ec;
    path = std::filesystem::absolute(path, ec);
    // Errors from absolute and create_directories are swallowed through ec; a failure then shows
    // up as the writer returning false.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    if (l.args[0] == "settings") {
      if (!writeSettingsPicture(delegate, l.args[1], path.string()))
        expectationFailed("the Settings picture could not be written");
      r.emit("picture written: " + path.string());
      return;
    }
    if (l.args[0] == "snippets") {
      if (!writeSnippetsPicture(delegate, path.string()))
        expectationFailed("the Snippets window is not open to take a picture of");
      r.emit("picture written: " + path.string());
      return;
    }
    if (l.args[0] == "launcher") {
      auto* launcher = delegate.launcherController();
      if (!launcher || !launcher->writePicture(path.string()))
        expectationFailed("no launcher is shown to take a picture of");
      r.emit("picture written: " + path.string());
      return;
    }
    // The only subject left at this point is switcher.
    auto* panel = delegate.panelController();
    if (!panel || !panel->writePicture(path.string()))
      expectationFailed("no switcher is shown to take a picture of");
    r.emit("picture written: " + path.string());
  });
  r.addAction("open", [&program](const ScenarioLine& l) {
    expectArgCount(l, 1, 1);
    // Called only for its check that the program is running.
    program.delegate();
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

// The scenario file's text, or why it cannot be had.
std::optional<std::string> readScenario(const std::filesystem::path& path, std::string& reason) {
  std::error_code ec;
  // A folder is reported by name before any attempt is made to open it.
  if (std::filesystem::is_directory(path, ec)) {
    reason = "is a folder";
    return std::nullopt;
  }
  // Cleared so that a stream failure without a system error gives the fixed reason rather than a
  // stale errno.
  errno = 0;
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    reason = errno ? std::strerror(errno) : "cannot be opened";
    return std::nullopt;
  }
  std::stringstream source;
  source << file.rdbuf();
  if (file.bad()) {
    reason = errno ? std::strerror(errno) : "cannot be read";
    return std::nullopt;
  }
  return source.str();
}

}  // namespace

int runScenario(const ProgramOptions& given, std::ostream& out, std::ostream& err) {
  // Every path is fixed once, here: the file dialog, for one, resolves a relative name
  // against its own folder, not against the folder the run was started from.
  ProgramOptions options = given;
  std::error_code ec;
  // lexically_normal removes "." and ".." segments, so "a/./b/../c.scenario" becomes
  // "a/c.scenario" under the current folder.
  if (!options.scenarioPath.empty())
    options.scenarioPath = std::filesystem::absolute(options.scenarioPath, ec).lexically_normal().string();
  if (!options.picturesDir.empty())
    options.picturesDir = std::filesystem::absolute(options.picturesDir, ec).lexically_normal().string();

  std::string reason;
  auto text = readScenario(options.scenarioPath, reason);
  if (!text) {
    // The message names the path as it was given, not its absolute form.
    err << "orlune: cannot read scenario " << given.scenarioPath << ": " << reason << '\n';
    return 2;
  }

  std::vector<ScenarioLine> lines;
  try {
    lines = parseScenario(*text);
  } catch (const ScenarioError& e) {
    err << e.what() << '\n';
    return 2;
  }

  // Settings live in memory: a scenario never touches the user's stored data.
  platform::sim::SimDesktop desktop;
  desktop.install();
  // Qt's own settings also go to the simulated config folder.
  platform::qt::keepQtSettingsIn(desktop.folders.configFolder());
  ScenarioRunner runner(desktop, out);
  ModalWatch modalWatch(runner);
  addDesktopVerbs(runner);
  addInputVerbs(runner);
  addWindowVerbs(runner);
  addServiceVerbs(runner);
  // Pasteboard, expansion and snippets verbs resolve file names against the scenario's folder.
  addPasteboardVerbs(runner, std::filesystem::path(options.scenarioPath).parent_path().string());
  addScreenshotVerbs(runner);
  addExpansionVerbs(runner, std::filesystem::path(options.scenarioPath).parent_path().string());

  ScenarioProgram program(runner);
  addProgramVerbs(runner, program, options);
  addClipboardVerbs(runner, [&program]() -> clipboard::ClipboardHistoryStore& {
    return program.delegate().clipboardHistory();
  });
  // Settings verbs write into the pictures folder when one was given, and into the scenario's
  // folder otherwise.
  addSettingsVerbs(
      runner, [&program]() -> app::AppDelegate& { return program.delegate(); },
      options.picturesDir.empty() ? std::filesystem::path(options.scenarioPath).parent_path().string()
                                  : options.picturesDir);
  addSnippetsVerbs(
      runner, [&program]() -> app::AppDelegate& { return program.delegate(); },
      std::filesystem::path(options.scenarioPath).parent_path().string());
  addLauncherVerbs(runner, [&program]() -> app::AppDelegate& { return program.delegate(); });
  // "Quit orlune" asks the system to end the program: its shut-down runs once the
  // line that asked has settled.
  bool quitRequested = false;
  desktop.appShell.onTerminate = [&quitRequested] { quitRequested = true; };
  // exchange clears the flag, so each request leads to exactly one quit after the line that made
  // it.
  runner.afterEachLine = [&] {
    if (std::exchange(quitRequested, false)) program.quit();
  };

  // A line that cannot be understood starts nothing.
  if (int status = runner.check(lines, err)) return status;
  // Without a "start" line the program starts, as at login, before the first line.
  bool hasStartLine = std::any_of(lines.begin(), lines.end(),
                                  [](const ScenarioLine& l) { return l.verb == "start"; });
  // With a "start" line, the lines before it run on the desktop as at login, before the program
  // exists.
  if (!hasStartLine) {
    program.start();
    runner.settle();
  }
  int status = runner.run(lines, err);
  // Ends a program that is still running; it does nothing if a line already quit it.
  program.quit();
  return status;
}

}  // namespace orlune::program
