#pragma once
// A stored value as compact JSON, every value tagged by its kind so that it reads back
// exactly (the settings file's form, see platform/linux/file_defaults.h):
//   {"bool": true}  {"int": -42}  {"real": 0.5}  {"real": "nan" | "inf" | "-inf"}
//   {"string": "text"}  {"stringBytes": "<Base64>"}  (a string that is not UTF-8)
//   {"data": "<Base64>"}  {"array": [<tagged>, ...]}  {"dictionary": {<key>: <tagged>}}

#include <string>
#include <string_view>

#include "platform/value.h"

namespace orlune::platform {

// A JSON string: quotes, backslashes and control characters escaped.
void appendJsonString(std::string& out, std::string_view s);
// A member name and its colon. Throws std::invalid_argument for a key that is not UTF-8
// (a JSON name cannot hold it, and altering it would change the data).
void appendJsonKey(std::string& out, std::string_view key);
// Throws as appendJsonKey for a dictionary key that is not UTF-8.
void appendTaggedJson(std::string& out, const Value& v);
std::string taggedJson(const Value& v);

}  // namespace orlune::platform
