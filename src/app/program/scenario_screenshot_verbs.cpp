/*
 * Registers the scenario words for screenshots: an action that queues a screenshot command, queued
 * answers for alerts, a switch that makes the capture tool fail to start, and an expectation on
 * the tool's arguments. The process and alert effects of the simulated desktop are routed to the
 * runner's output. A screenshot is performed on a later turn of the main queue, so its effects
 * appear when the runner settles after the line. The capture-tool expectation keeps a shared count
 * of the tool's runs already examined, so each check sees only the runs since the previous check.
 */
#include "app/program/scenario_screenshot_verbs.h"

#include <memory>

#include "app/program/scenario_runner.h"
#include "platform/sim/sim_desktop.h"
#include "screenshot/screenshot_performer.h"

namespace orlune::program {
namespace {

using screenshot::ScreenshotCommand;
using screenshot::ScreenshotPerformer;

// Lists every command's raw value, joined with ", ", for the message about an unknown action.
std::string commandNames() {
  std::string names;
  for (auto c : ScreenshotCommand::allCases()) names += (names.empty() ? "" : ", ") + std::string(c.rawValue());
  return names;
}

// Quotes each argument and joins them with spaces. An empty list reads "no arguments".
std::string describe(const std::vector<std::string>& arguments) {
  std::string out;
  for (const auto& a : arguments) out += (out.empty() ? "" : " ") + quoted(a);
  return out.empty() ? "no arguments" : out;
}

}  // namespace

void addScreenshotVerbs(ScenarioRunner& r) {
  auto& desktop = r.desktop();
  // The callbacks hold the runner by reference, so the runner must outlive any effect the desktop
  // reports.
  desktop.processes.onEffect = [&r](const std::string& s) { r.emit(s); };
  desktop.alerts.onEffect = [&r](const std::string& s) { r.emit(s); };

  // screenshot ACTION: as the launcher runs a screenshot row, on a later turn of the
  // main queue.
  r.addAction("screenshot", [&desktop](const ScenarioLine& l) {
    expectArgCount(l, 1, 1);
    auto command = ScreenshotCommand::fromRawValue(l.args[0]);
    if (!command) badLine("screenshot actions: " + commandNames());
    // Queued with async rather than called directly, so the command runs when the runner settles
    // the main queue after this line.
    desktop.dispatch.async([command = *command] { ScreenshotPerformer::perform(command); });
  });

  // answer alert "BUTTON" [choose N]: how the person will answer the next alert.
  r.addAction("answer", [&desktop](const ScenarioLine& l) {
    expectArgCount(l, 2, 4);
    // Accepts two words starting with "alert", or four words with "choose" as the third. Three
    // words are always rejected.
    if (l.args[0] != "alert" || (l.args.size() > 2 && (l.args.size() != 4 || l.args[2] != "choose")))
      badLine("write: answer alert \"BUTTON\" [choose N]");
    platform::sim::SimAlertAnswer answer{l.args[1], std::nullopt};
    if (l.args.size() == 4) {
      double n = numberArg(l, 3);
      // Rejects fractions: 2.5 truncates to 2 and differs from 2.5.
      if (n != static_cast<double>(static_cast<long>(n))) badLine("choose a whole number");
      // The script counts items from one and the alert from zero, so "choose 1" selects index 0.
      answer.popUpSelection = static_cast<long>(n) - 1;
    }
    // Each answer is appended, so several answer lines queue answers in the order written.
    desktop.alerts.answers.push_back(std::move(answer));
  });

  // capture-tool fails | capture-tool works
  r.addAction("capture-tool", [&desktop](const ScenarioLine& l) {
    expectArgCount(l, 1, 1);
    if (l.args[0] != "fails" && l.args[0] != "works") badLine("write: capture-tool fails|works");
    desktop.processes.setFailsToStart(platform::sim::SimDesktop::captureToolPath,
                                      l.args[0] == "fails");
  });

  // expect capture-tool none | expect capture-tool ARG... (the word placeholder stands
  // for the placeholder path): the tool's starts since the last such line.
  auto seen = std::make_shared<std::size_t>(0);
  // The counter sits behind a shared pointer, so every copy of this handler advances the same
  // count.
  r.addExpectation("capture-tool", [&desktop, seen](const ScenarioLine& l) {
    expectArgCount(l, 1, 16);
    auto runs = desktop.processes.argumentsOf(platform::sim::SimDesktop::captureToolPath);
    // Takes the runs recorded after the previous check. With 3 runs seen before and 5 now, only
    // the last 2 are compared.
    std::vector<std::vector<std::string>> fresh(runs.begin() + static_cast<long>(*seen), runs.end());
    *seen = runs.size();
    // Only an unquoted none means "no runs". A quoted "none" is an argument the tool must have
    // received.
    if (l.args.size() == 1 && !l.quotedArgs[0] && l.args[0] == "none") {
      if (!fresh.empty()) expectationFailed("the capture tool ran with " + describe(fresh.front()));
      return;
    }
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < l.args.size(); ++i) {
      // An unquoted placeholder stands for the performer's placeholder file path. Quoting it makes
      // it a literal word.
      if (!l.quotedArgs[i] && l.args[i] == "placeholder") {
        auto p = ScreenshotPerformer::placeholderFilePath();
        if (!p) expectationFailed("there is no placeholder path");
        expected.push_back(*p);
      } else {
        expected.push_back(l.args[i]);
      }
    }
    // Exactly one new run must exist, and its arguments must equal the expected list in order.
    if (fresh.empty()) expectationFailed("the capture tool did not run");
    if (fresh.size() > 1) expectationFailed("the capture tool ran " + std::to_string(fresh.size()) + " times");
    if (fresh.front() != expected)
      expectationFailed("the capture tool ran with " + describe(fresh.front()));
  });
}

}  // namespace orlune::program
