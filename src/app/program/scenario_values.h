#pragma once
// Settings values as a scenario writes and prints them (JSON-like text).

#include <string>

#include "platform/value.h"

namespace orlune::program {

// JSON text to a value: true/false, integers, decimals, "strings", [arrays], {objects}.
// Absent when the text is not JSON.
std::optional<platform::Value> valueFromJson(const std::string& text);
// Compact text of a value; data shows as <N bytes>.
std::string displayText(const platform::Value& value);

}  // namespace orlune::program
