#pragma once
// Replays a scenario on the simulated desktop and prints, line by line, what the
// program did. Each family of desktop facts registers its own verbs.

#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/program/scenario_script.h"

namespace orlune::platform::sim {
class SimDesktop;
}

namespace orlune::program {

class ScenarioRunner {
 public:
  using Handler = std::function<void(const ScenarioLine&)>;

  ScenarioRunner(platform::sim::SimDesktop& desktop, std::ostream& out);

  // "verb ..." lines.
  void addAction(std::string verb, Handler handler);
  // "expect <subject> ..." lines; the handler sees the subject as verb.
  void addExpectation(std::string subject, Handler handler);

  // Checks every line's words before anything runs; 0, or 2 after printing the reason.
  int check(const std::vector<ScenarioLine>& lines, std::ostream& err) const;
  // Plays the script; returns the exit status (0, 1 for a failed expectation, 2 for a
  // bad line) after printing the reason.
  int run(const std::vector<ScenarioLine>& lines, std::ostream& err);
  // Runs after each line has settled (the program may quit on a line, for instance).
  std::function<void()> afterEachLine;

  // One line of output for one effect, stamped with the simulated time.
  void emit(const std::string& line);
  // The lines printed so far, with their time stamps.
  const std::vector<std::string>& output() const { return output_; }
  // Lets queued main-queue work run, as the desktop would between two human actions.
  void settle();
  // Fails the line being played (the first line, when none is) with this message once it
  // returns, whatever it does meanwhile: a dialog that waits for a person who is not
  // there, for instance. The first such failure is the one reported.
  void failLine(const std::string& message);

  platform::sim::SimDesktop& desktop() { return desktop_; }

 private:
  void runLine(const ScenarioLine& line);
  void validate(const ScenarioLine& line) const;
  void addOutputExpectations();

  platform::sim::SimDesktop& desktop_;
  std::ostream& out_;
  std::map<std::string, Handler> actions_;
  std::map<std::string, Handler> expectations_;
  std::vector<std::string> output_;
  std::map<std::string, std::size_t> marks_;  // output printed before each mark
  std::optional<std::string> lineFailure_;
};

// Text of a quoted value for messages: "abc" -> "\"abc\"" with escapes.
std::string quoted(const std::string& s);

}  // namespace orlune::program
