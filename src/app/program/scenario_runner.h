#pragma once
// Replays a scenario on the simulated desktop and prints, line by line, what the
// program did. Each family of desktop facts registers its own verbs.

#include <deque>
#include <functional>
#include <map>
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

  // Plays the script; returns the exit status (0, 1 for a failed expectation, 2 for a
  // bad line) after printing the reason.
  int run(const std::vector<ScenarioLine>& lines, std::ostream& err);

  // One line of output for one effect, stamped with the simulated time.
  void emit(const std::string& line);
  const std::deque<std::string>& recentOutput() const { return recent_; }
  // Lets queued main-queue work run, as the desktop would between two human actions.
  void settle();

  platform::sim::SimDesktop& desktop() { return desktop_; }

 private:
  void runLine(const ScenarioLine& line);
  void validate(const ScenarioLine& line) const;

  platform::sim::SimDesktop& desktop_;
  std::ostream& out_;
  std::map<std::string, Handler> actions_;
  std::map<std::string, Handler> expectations_;
  std::deque<std::string> recent_;
};

// Text of a quoted value for messages: "abc" -> "\"abc\"" with escapes.
std::string quoted(const std::string& s);

}  // namespace orlune::program
