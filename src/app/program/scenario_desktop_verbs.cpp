/*
 * Registers the scenario verbs that drive the simulated desktop: launching, activating, hiding and
 * quitting applications, advancing the clock, writing and removing settings, and checking which
 * application is in front, what a setting holds and which applications run. addDesktopVerbs first
 * points the simulated workspace, beeper, logger and settings store at the runner's output, so
 * each effect they report becomes a printed line. It then registers each verb as an action or
 * expectation closure. The helpers above it turn a line's words into running applications and
 * setting values.
 */
#include "app/program/scenario_desktop_verbs.h"

#include <algorithm>

#include "app/program/scenario_runner.h"
#include "app/program/scenario_values.h"
#include "platform/sim/sim_desktop.h"

namespace orlune::program {
namespace {

using platform::sim::SimApplication;

// Looks up a running application by the word at index; an unknown name rejects the line instead of
// giving back an empty pointer.
std::shared_ptr<SimApplication> appArg(ScenarioRunner& r, const ScenarioLine& line,
                                       std::size_t index) {
  const std::string& name = wordArg(line, index);
  auto app = r.desktop().workspace.find(name);
  if (!app) badLine("no running application called " + quoted(name));
  return app;
}

// A quoted word is always text, even "3" or "true". An unquoted one must parse as JSON, so 3
// becomes a number and true a boolean, while a bare hello is rejected.
platform::Value valueArg(const ScenarioLine& line, std::size_t index) {
  const std::string& word = wordArg(line, index);
  if (line.quotedArgs[index]) return platform::Value(word);
  auto v = valueFromJson(word);
  if (!v) badLine("'" + word + "' is not a value (write text in double quotes)");
  return *v;
}

// Gives the lower-case level word for log lines; a level outside the four cases gives an empty
// word.
const char* levelName(platform::LogLevel level) {
  switch (level) {
    case platform::LogLevel::debug:
      return "debug";
    case platform::LogLevel::info:
      return "info";
    case platform::LogLevel::notice:
      return "notice";
    case platform::LogLevel::error:
      return "error";
  }
  return "";
}

// The words after the name are options, and "id" takes the next word as the bundle identifier:
// "launch Notes id x.y background" sets the identifier and launches without activating.
void launch(ScenarioRunner& r, const ScenarioLine& line) {
  platform::sim::AppTraits traits;
  traits.name = wordArg(line, 0);
  bool activate = true;
  for (std::size_t i = 1; i < line.args.size(); ++i) {
    const std::string& w = line.args[i];
    if (w == "id") {
      traits.bundleIdentifier = wordArg(line, ++i);
    } else if (w == "no-id") {
      traits.bundleIdentifier.reset();
    } else if (w == "accessory") {
      traits.policy = platform::ActivationPolicy::accessory;
    } else if (w == "background") {
      activate = false;
    } else if (w == "refuses-quit") {
      traits.refusesToQuit = true;
    } else {
      badLine("launch does not know '" + w + "'");
    }
  }
  // With neither an explicit id nor no-id anywhere on the line, the identifier is derived from the
  // name with spaces removed and letters lower-cased, so "Text Pad" becomes "textpad" after the
  // fixed prefix.
  if (!traits.bundleIdentifier &&
      std::find(line.args.begin(), line.args.end(), "no-id") == line.args.end()) {
    std::string id = traits.name;
    std::erase(id, ' ');
    std::transform(id.begin(), id.end(), id.begin(), ::tolower);
    traits.bundleIdentifier = "com.example." + id;
  }
  r.desktop().workspace.launch(std::move(traits), activate);
}

}  // namespace

void addDesktopVerbs(ScenarioRunner& r) {
  auto& desktop = r.desktop();
  // These hooks capture the runner by reference, so the runner must outlive the simulated
  // desktop's use of them.
  desktop.workspace.onEffect = [&r](const std::string& s) { r.emit(s); };
  desktop.beeper.onBeep = [&r] { r.emit("beep"); };
  desktop.logger.onLog = [&r](const platform::sim::LogRecord& rec) {
    r.emit(std::string("log ") + levelName(rec.level) + " [" + rec.category + "] " + rec.message);
  };
  desktop.defaults.setWriteObserver(
      [&r](std::string_view key, const std::optional<platform::Value>& v) {
        // A removed setting arrives as an empty optional and prints as "removed".
        r.emit("setting " + std::string(key) + (v ? " = " + displayText(*v) : " removed"));
      });

  r.addAction("launch", [&r](const ScenarioLine& l) { launch(r, l); });
  r.addAction("activate", [&r](const ScenarioLine& l) {
    expectArgCount(l, 1, 1);
    r.desktop().workspace.activate(appArg(r, l, 0)->processIdentifier());
  });
  r.addAction("hide", [&r](const ScenarioLine& l) {
    expectArgCount(l, 1, 1);
    r.desktop().workspace.hide(appArg(r, l, 0)->processIdentifier());
  });
  r.addAction("quit", [&r](const ScenarioLine& l) {
    expectArgCount(l, 1, 1);
    r.desktop().workspace.quit(appArg(r, l, 0)->processIdentifier());
  });
  r.addAction("wait", [&r](const ScenarioLine& l) {
    expectArgCount(l, 1, 1);
    double s = numberArg(l, 0);
    // Limits the simulated advance to one day; the value is in seconds and may be fractional.
    if (s < 0 || s > 86400) badLine("wait takes 0 to 86400 seconds");
    r.desktop().dispatch.advance(s);
  });
  r.addAction("set", [&r](const ScenarioLine& l) {
    expectArgCount(l, 2, 2);
    r.desktop().defaults.set(l.args[0], valueArg(l, 1));
  });
  r.addAction("remove", [&r](const ScenarioLine& l) {
    expectArgCount(l, 1, 1);
    r.desktop().defaults.remove(l.args[0]);
  });
  r.addAction("say", [&r](const ScenarioLine& l) {
    expectArgCount(l, 1, 1);
    r.emit("-- " + l.args[0]);
  });

  r.addExpectation("frontmost", [&r](const ScenarioLine& l) {
    expectArgCount(l, 1, 1);
    auto front = r.desktop().workspace.frontmostApplication();
    // When no application is in front the name reads "nothing", and a frontmost application with
    // no localized name compares as an empty string.
    std::string name = front ? front->localizedName().value_or("") : "nothing";
    if (name != l.args[0]) expectationFailed("frontmost is " + program::quoted(name));
  });
  r.addExpectation("setting", [&r](const ScenarioLine& l) {
    expectArgCount(l, 2, 2);
    auto actual = r.desktop().defaults.object(l.args[0]);
    // Only an unquoted absent means "expect no value"; a quoted "absent" is compared as text.
    if (!l.quotedArgs[1] && l.args[1] == "absent") {
      if (actual) expectationFailed(l.args[0] + " is " + displayText(*actual));
      return;
    }
    auto expected = valueArg(l, 1);
    if (!actual) expectationFailed(l.args[0] + " is absent");
    if (!(*actual == expected)) expectationFailed(l.args[0] + " is " + displayText(*actual));
  });
  r.addExpectation("running", [&r](const ScenarioLine& l) {
    expectArgCount(l, 1, 1);
    if (!r.desktop().workspace.find(l.args[0])) expectationFailed(l.args[0] + " is not running");
  });
  r.addExpectation("not-running", [&r](const ScenarioLine& l) {
    expectArgCount(l, 1, 1);
    if (r.desktop().workspace.find(l.args[0])) expectationFailed(l.args[0] + " is running");
  });
}

}  // namespace orlune::program
