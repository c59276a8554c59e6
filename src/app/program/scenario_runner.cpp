#include "app/program/scenario_runner.h"

#include <cstdio>

#include "platform/sim/sim_desktop.h"

namespace orlune::program {
namespace {
// How many recent output lines "expect output" looks through.
constexpr std::size_t recentLimit = 40;
}  // namespace

ScenarioRunner::ScenarioRunner(platform::sim::SimDesktop& desktop, std::ostream& out)
    : desktop_(desktop), out_(out) {
  addAction("expect", [this](const ScenarioLine& line) {
    ScenarioLine inner = line;
    inner.verb = wordArg(line, 0);
    inner.args.erase(inner.args.begin());
    auto it = expectations_.find(inner.verb);
    if (it == expectations_.end()) badLine("nothing to expect called '" + inner.verb + "'");
    settle();
    it->second(inner);
  });
}

void ScenarioRunner::addAction(std::string verb, Handler handler) {
  actions_[std::move(verb)] = std::move(handler);
}

void ScenarioRunner::addExpectation(std::string subject, Handler handler) {
  expectations_[std::move(subject)] = std::move(handler);
}

void ScenarioRunner::emit(const std::string& line) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "[%8.3f] ", desktop_.dispatch.now());
  out_ << stamp << line << '\n';
  recent_.push_back(line);
  if (recent_.size() > recentLimit) recent_.pop_front();
}

void ScenarioRunner::settle() {
  desktop_.dispatch.runUntilIdle();
}

void ScenarioRunner::runLine(const ScenarioLine& line) {
  auto it = actions_.find(line.verb);
  if (it == actions_.end()) badLine("unknown action '" + line.verb + "'");
  it->second(line);
  settle();
}

void ScenarioRunner::validate(const ScenarioLine& line) const {
  if (!actions_.contains(line.verb)) badLine("unknown action '" + line.verb + "'");
  if (line.verb == "expect" && !expectations_.contains(wordArg(line, 0)))
    badLine("nothing to expect called '" + line.args[0] + "'");
}

int ScenarioRunner::run(const std::vector<ScenarioLine>& lines, std::ostream& err) {
  // Unknown words stop the run before it does anything.
  for (const auto& line : lines) {
    try {
      validate(line);
    } catch (const ScenarioError& e) {
      err << "line " << line.number << ": " << e.what() << "\n    " << line.text << '\n';
      return 2;
    }
  }
  for (const auto& line : lines) {
    try {
      runLine(line);
    } catch (const ScenarioError& e) {
      out_.flush();
      bool bad = e.kind == ScenarioError::Kind::badLine;
      err << "line " << line.number << ": " << (bad ? "" : "expectation failed: ") << e.what()
          << "\n    " << line.text << '\n';
      return bad ? 2 : 1;
    }
  }
  out_.flush();
  return 0;
}

std::string quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

}  // namespace orlune::program
