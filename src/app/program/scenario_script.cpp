/*
 * Turns scenario text into ScenarioLine records and supplies the helpers that reject badly written
 * lines. parseScenario cuts the source at newlines and numbers every line, blank ones included. It
 * tokenizes each line with splitWords, and keeps the first word as the verb and the rest as
 * arguments. A parallel flag records which arguments were quoted. Every failure is thrown as a
 * ScenarioError, which carries the kind the runner turns into an exit status.
 */
#include "app/program/scenario_script.h"

#include <charconv>
#include <cmath>

namespace orlune::program {
namespace {

// Splits one line into words, recording in quotedWords, at the same index, whether each word was
// quoted. An escape gives a newline for \n, a tab for \t, and otherwise the escaped character
// itself. A # ends the line only where a word would begin, so a#b stays one word. "" gives an
// empty word.
std::vector<std::string> splitWords(std::string_view s, std::size_t lineNo, bool& ok,
                                    std::string& error, std::vector<bool>& quotedWords) {
  std::vector<std::string> words;
  std::size_t i = 0;
  ok = true;
  while (i < s.size()) {
    char c = s[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    if (c == '#') break;
    std::string word;
    quotedWords.push_back(c == '"');
    if (c == '"') {
      ++i;
      bool closed = false;
      while (i < s.size()) {
        char d = s[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        if (d == '\\' && i < s.size()) {
          char e = s[i++];
          word += e == 'n' ? '\n' : e == 't' ? '\t' : e;
        } else {
          word += d;
        }
      }
      if (!closed) {
        ok = false;
        error = "line " + std::to_string(lineNo) + ": unterminated quoted text";
        // On an unterminated quote the words are discarded, and the caller reads ok and error
        // instead.
        return {};
      }
    } else {
      while (i < s.size() && s[i] != ' ' && s[i] != '\t' && s[i] != '\r') word += s[i++];
    }
    words.push_back(std::move(word));
  }
  return words;
}

}  // namespace

void badLine(const std::string& message) {
  throw ScenarioError(ScenarioError::Kind::badLine, message);
}

void expectationFailed(const std::string& message) {
  throw ScenarioError(ScenarioError::Kind::expectationFailed, message);
}

std::vector<ScenarioLine> parseScenario(std::string_view source) {
  std::vector<ScenarioLine> lines;
  std::size_t number = 0;
  // Every line advances the number, including blank and comment-only lines, so numbers match the
  // file.
  while (!source.empty()) {
    ++number;
    auto end = source.find('\n');
    std::string_view raw = source.substr(0, end);
    // A last line without a trailing newline is still read, because find returns npos and substr
    // takes the rest.
    source = end == std::string_view::npos ? std::string_view{} : source.substr(end + 1);
    bool ok = true;
    std::string error;
    std::vector<bool> quotedWords;
    auto words = splitWords(raw, number, ok, error, quotedWords);
    if (!ok) badLine(error);
    // Lines with no words are skipped, so no ScenarioLine has an empty verb.
    if (words.empty()) continue;
    ScenarioLine line;
    line.number = number;
    line.verb = words.front();
    line.args.assign(words.begin() + 1, words.end());
    // Drops the verb's flag, so quotedArgs stays index-aligned with args.
    line.quotedArgs.assign(quotedWords.begin() + 1, quotedWords.end());
    line.text = std::string(raw);
    lines.push_back(std::move(line));
  }
  return lines;
}

double numberArg(const ScenarioLine& line, std::size_t index) {
  const std::string& w = wordArg(line, index);
  double value = 0;
  // The whole word must parse and the value must be finite, so "1.5x", "inf" and "nan" are all
  // rejected.
  auto [ptr, ec] = std::from_chars(w.data(), w.data() + w.size(), value);
  if (ec != std::errc() || ptr != w.data() + w.size() || !std::isfinite(value)) {
    badLine("'" + w + "' is not a number");
  }
  return value;
}

const std::string& wordArg(const ScenarioLine& line, std::size_t index) {
  if (index >= line.args.size()) badLine("'" + line.verb + "' needs more words");
  return line.args[index];
}

// Both bounds are inclusive. A line with fewer than min or more than max arguments is a bad line.
void expectArgCount(const ScenarioLine& line, std::size_t min, std::size_t max) {
  if (line.args.size() < min) badLine("'" + line.verb + "' needs more words");
  if (line.args.size() > max) badLine("'" + line.verb + "' has too many words");
}

}  // namespace orlune::program
