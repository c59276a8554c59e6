/*
 * ScenarioRunner maps each first word of a line to an action handler, and each word after "expect"
 * to an expectation handler. run checks every line's words up front, then plays the lines in order
 * through runLine. runLine calls the handler, lets queued main-queue work finish, calls
 * afterEachLine, and then reports any failure that failLine recorded meanwhile. emit stamps each
 * effect with the simulated time, keeps it in output_ and prints it. The output expectations
 * search output_, and marks_ holds indexes into it.
 */
#include "app/program/scenario_runner.h"

#include <cstdio>
#include <string>
#include <utility>

#include "platform/sim/sim_desktop.h"

namespace orlune::program {
namespace {
// How many recent output lines "expect output" looks through.
constexpr std::size_t recentLimit = 40;

// Formats the stamp with a fixed width, so 1.5 seconds gives "[   1.500] ". emit and "expect
// output ... at" both build stamps here, so a wanted stamp matches a printed one exactly.
std::string stamp(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "[%8.3f] ", seconds);
  return text;
}
}  // namespace

ScenarioRunner::ScenarioRunner(platform::sim::SimDesktop& desktop, std::ostream& out)
    : desktop_(desktop), out_(out) {
  addAction("expect", [this](const ScenarioLine& line) {
    // The copy drops the subject word, so the expectation handler sees the subject as its verb and
    // its own words from index 0. wordArg throws a bad line first when "expect" has no words, so
    // the erase always has an element to remove.
    ScenarioLine inner = line;
    inner.verb = wordArg(line, 0);
    inner.args.erase(inner.args.begin());
    inner.quotedArgs.erase(inner.quotedArgs.begin());
    auto it = expectations_.find(inner.verb);
    if (it == expectations_.end()) badLine("nothing to expect called '" + inner.verb + "'");
    // Settling first lets work still queued on the main queue print its effects before the
    // expectation looks at them.
    settle();
    it->second(inner);
  });
  addOutputExpectations();
}

void ScenarioRunner::addOutputExpectations() {
  // mark NAME: a point in the output that "expect no-output ... since NAME" looks back to.
  addAction("mark", [this](const ScenarioLine& l) {
    expectArgCount(l, 1, 1);
    // Stores the count of lines printed so far, which is the index of the first line printed after
    // the mark. Reusing a name moves that mark.
    marks_[l.args[0]] = output_.size();
  });
  // expect output "TEXT" [at SECONDS]: a recent line holds TEXT (its stamp counts too).
  addExpectation("output", [this](const ScenarioLine& l) {
    if (l.args.size() != 1 && l.args.size() != 3) badLine("write: expect output \"TEXT\" [at SECONDS]");
    std::string wanted;
    if (l.args.size() == 3) {
      if (l.args[1] != "at") badLine("write: expect output \"TEXT\" at SECONDS");
      // With "at 2" the line must begin with "[   2.000] ". Without "at", wanted stays empty and
      // every line starts with it.
      wanted = stamp(numberArg(l, 2));
    }
    std::size_t from = output_.size() > recentLimit ? output_.size() - recentLimit : 0;
    for (std::size_t i = from; i < output_.size(); ++i) {
      const std::string& line = output_[i];
      if (line.find(l.args[0]) != std::string::npos && line.starts_with(wanted)) return;
    }
    expectationFailed("no recent output line contains " + quoted(l.args[0]) +
                      (wanted.empty() ? "" : " at " + l.args[2] + " seconds"));
  });
  // expect no-output "TEXT" [since MARK]: nothing printed since the mark (or since the
  // run began) holds TEXT.
  addExpectation("no-output", [this](const ScenarioLine& l) {
    if (l.args.size() != 1 && l.args.size() != 3) badLine("write: expect no-output \"TEXT\" [since MARK]");
    std::size_t from = 0;
    if (l.args.size() == 3) {
      if (l.args[1] != "since") badLine("write: expect no-output \"TEXT\" since MARK");
      auto it = marks_.find(l.args[2]);
      if (it == marks_.end()) badLine("no mark called " + quoted(l.args[2]) + " came before");
      from = it->second;
    }
    // The first matching line fails the expectation, and it is quoted whole in the message.
    for (std::size_t i = from; i < output_.size(); ++i)
      if (output_[i].find(l.args[0]) != std::string::npos)
        expectationFailed("printed: " + output_[i]);
  });
}

void ScenarioRunner::addAction(std::string verb, Handler handler) {
  // A verb registered twice keeps only the later handler.
  actions_[std::move(verb)] = std::move(handler);
}

void ScenarioRunner::addExpectation(std::string subject, Handler handler) {
  expectations_[std::move(subject)] = std::move(handler);
}

void ScenarioRunner::emit(const std::string& line) {
  output_.push_back(stamp(desktop_.dispatch.now()) + line);
  out_ << output_.back() << '\n';
}

void ScenarioRunner::settle() {
  desktop_.dispatch.runUntilIdle();
}

void ScenarioRunner::failLine(const std::string& message) {
  // Later failures on the same line are dropped, so the first one is reported.
  if (!lineFailure_) lineFailure_ = message;
}

void ScenarioRunner::runLine(const ScenarioLine& line) {
  auto it = actions_.find(line.verb);
  if (it == actions_.end()) badLine("unknown action '" + line.verb + "'");
  // What failed the line comes before whatever the line did next because of it (a file
  // dialog left open once its question was closed, say).
  auto failed = [this] {
    // std::exchange clears the stored failure, so the next line starts without one.
    if (auto message = std::exchange(lineFailure_, std::nullopt)) expectationFailed(*message);
  };
  try {
    it->second(line);
    settle();
    if (afterEachLine) afterEachLine();
  } catch (const ScenarioError&) {
    // A recorded failure throws here and takes the place of the error being handled. The rethrow
    // below runs only when nothing was recorded.
    failed();
    throw;
  }
  failed();
}

// Checks only the verb and the expect subject. Argument counts and values are checked when the
// line runs.
void ScenarioRunner::validate(const ScenarioLine& line) const {
  if (!actions_.contains(line.verb)) badLine("unknown action '" + line.verb + "'");
  if (line.verb == "expect" && !expectations_.contains(wordArg(line, 0)))
    badLine("nothing to expect called '" + line.args[0] + "'");
}

// Stops at the first unknown word and reports it with its line number and text.
int ScenarioRunner::check(const std::vector<ScenarioLine>& lines, std::ostream& err) const {
  for (const auto& line : lines) {
    try {
      validate(line);
    } catch (const ScenarioError& e) {
      err << "line " << line.number << ": " << e.what() << "\n    " << line.text << '\n';
      return 2;
    }
  }
  return 0;
}

int ScenarioRunner::run(const std::vector<ScenarioLine>& lines, std::ostream& err) {
  // Unknown words stop the run before it does anything.
  if (int status = check(lines, err)) return status;
  for (const auto& line : lines) {
    try {
      runLine(line);
    } catch (const ScenarioError& e) {
      // Flushing before writing to err puts everything already printed ahead of the failure
      // message.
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

// Escapes quotes and backslashes and writes a newline as \n, so a"b becomes "a\"b".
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
