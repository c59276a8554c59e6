#include "platform/json_reading.h"

namespace orlune::platform::json {

json_type typeOf(value& v) {
  return got<json_type>(v.type());
}

// Without an escape the characters are taken from the text as they are: the reader
// checked all of it for UTF-8 and control characters before the first value.
std::string_view stringOf(value& v) {
  const std::string_view token = v.raw_json_token();  // quoted, maybe with spaces after
  if (token.find('\\') != std::string_view::npos) return got<std::string_view>(v.get_string());
  got<simdjson::ondemand::raw_json_string>(v.get_raw_json_string());
  return token.substr(1, token.find('"', 1) - 1);
}

// get_number() makes the very checks of a full parse (an integer is read as a 64-bit
// integer first, so "-0" is 0 and one beyond 64 bits fails), but in simdjson 3.0 it
// loses the value of a fraction of more than 19 digits, so fractions take the conversion
// that a full parse falls back on.
double numberOf(value& v) {
  const std::string_view token = v.raw_json_token();  // maybe with spaces after
  const auto number = got<simdjson::ondemand::number>(v.get_number());
  if (!number.is_double()) return number.as_double();
  const std::size_t end = token.find_last_not_of(" \t\n\r") + 1;
  return simdjson::internal::from_chars(token.data(), token.data() + end);
}

void check(value v, int depth, int maxDepth) {
  if (depth >= maxDepth) throw Malformed{};
  switch (typeOf(v)) {
    case json_type::array:
      for (auto element : got<array>(v.get_array()))
        check(got<value>(element), depth + 1, maxDepth);
      break;
    case json_type::object:
      for (auto member : got<object>(v.get_object())) {
        auto field = got<simdjson::ondemand::field>(std::move(member));
        got<std::string_view>(field.unescaped_key());
        check(field.value(), depth + 1, maxDepth);
      }
      break;
    case json_type::string:
      stringOf(v);
      break;
    case json_type::number:
      numberOf(v);
      break;
    case json_type::boolean:
      got<bool>(v.get_bool());
      break;
    case json_type::null:
      if (!got<bool>(v.is_null())) throw Malformed{};
      break;
  }
}

bool isNull(value& v) {
  if (typeOf(v) != json_type::null) return false;
  if (!got<bool>(v.is_null())) throw Malformed{};
  return true;
}

}  // namespace orlune::platform::json
