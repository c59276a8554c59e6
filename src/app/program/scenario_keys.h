#pragma once
// Key names as a scenario writes them ("cmd", "tab", "a", "left", ...).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/events.h"

namespace orlune::program {

std::optional<std::int64_t> keyCodeNamed(std::string_view name);
bool isModifierKey(std::int64_t keyCode);
// "cmd+shift+tab" -> the key codes in order; absent when a name is unknown.
std::optional<std::vector<std::int64_t>> parseChord(std::string_view chord);
// The key and Shift that type one character on the US layout; absent when none does.
struct TypedKey {
  std::int64_t keyCode;
  bool shift;
};
std::optional<TypedKey> keyForCharacter(char16_t c);
// A short description of a delivered event, or empty for events not worth a line.
std::string describeEvent(const platform::Event& event);

}  // namespace orlune::program
