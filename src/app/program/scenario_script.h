#pragma once
// The plain-text scenario format: one action or expectation per line, words separated
// by spaces, "double quoted" words with \" \\ \n escapes, # starts a comment.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orlune::program {

struct ScenarioLine {
  std::size_t number = 0;  // 1-based line in the file
  std::string verb;
  std::vector<std::string> args;
  std::vector<bool> quotedArgs;  // which args were written in double quotes
  std::string text;              // the line as written, for messages
};

// A line that cannot be understood, or an expectation that does not hold.
class ScenarioError : public std::runtime_error {
 public:
  enum class Kind { badLine, expectationFailed };
  ScenarioError(Kind kind, const std::string& message) : std::runtime_error(message), kind(kind) {}
  Kind kind;
};

[[noreturn]] void badLine(const std::string& message);
[[noreturn]] void expectationFailed(const std::string& message);

// Parses a whole script; throws ScenarioError (badLine) naming the first bad line.
std::vector<ScenarioLine> parseScenario(std::string_view source);

// Argument readers that report a bad line when the word does not fit.
double numberArg(const ScenarioLine& line, std::size_t index);
const std::string& wordArg(const ScenarioLine& line, std::size_t index);
void expectArgCount(const ScenarioLine& line, std::size_t min, std::size_t max);

}  // namespace orlune::program
