#pragma once
// Reading large JSON files in one pass, with simdjson's on-demand reader: strings are
// used where they lie in the text (Base64 images of many megabytes included) instead of
// being copied out first. The readers built on it read every value through, numbers and
// nesting included, so they accept exactly the JSON that a full parse (simdjson's DOM
// reader) accepts.

#include <simdjson.h>

#include <optional>
#include <string_view>
#include <utility>

namespace orlune::platform::json {

using simdjson::ondemand::array;
using simdjson::ondemand::document;
using simdjson::ondemand::json_type;
using simdjson::ondemand::object;
using simdjson::ondemand::value;

// Thrown while reading when the text breaks JSON or the reader's form; caught by parse.
struct Malformed {};

// The result's value, else Malformed.
template <class T, class Result>
T got(Result&& result) {
  T out{};
  if (std::forward<Result>(result).get(out) != simdjson::SUCCESS) throw Malformed{};
  return out;
}

json_type typeOf(value& v);
// Reads a string value. Valid until the parse ends.
std::string_view stringOf(value& v);
// Reads a number value as a full parse reads it.
double numberOf(value& v);
// Reads through a value whose content is not used, failing as a full parse would: one
// inside `depth` containers is refused once they are `maxDepth` or more.
void check(value v, int depth, int maxDepth);
// Reads a null value; false, reading nothing, for any other.
bool isNull(value& v);

// Parses the text and calls read(document&) to read its one value, then refuses anything
// after it. Absent for text that is not JSON or that read throws Malformed for.
template <class T, class F>
std::optional<T> parse(std::string_view text, int maxDepth, F&& read) {
  if (text.empty()) return std::nullopt;       // and the reader never sees a null buffer
  const simdjson::padded_string padded(text);  // the reader's vector loads run past the end
  simdjson::ondemand::parser parser;
  document doc;
  // Depth past our own limit, which a debug build of simdjson asserts.
  if (parser.allocate(padded.size(), static_cast<std::size_t>(maxDepth) + 2) != simdjson::SUCCESS ||
      parser.iterate(padded).get(doc) != simdjson::SUCCESS)
    return std::nullopt;
  try {
    T result = read(doc);
    if (doc.current_location().error() != simdjson::OUT_OF_BOUNDS) return std::nullopt;
    return result;
  } catch (const Malformed&) {
    return std::nullopt;
  }
}

}  // namespace orlune::platform::json
