/*
 * Gives each window layout command its name, title and symbol from a table indexed by the enum. A
 * command's shortcut and enabled state are kept in the user defaults store. The shortcuts live in
 * one dictionary from command name to a [keyCode, modifiers] array. Readers decode that dictionary
 * at every call; writers rebuild the whole dictionary from the numeric arrays they accept and
 * store it again. Disabled commands are a string array of names. command(), used for key matching,
 * works from a compact table that the store's decoded slot caches for each thread.
 */
#include "windows/window_command.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/defaults.h"
#include "platform/defaults.h"
#include "platform/services.h"

namespace orlune::windows {
namespace {

using input::LauncherHotKey;
using Pairs = std::map<std::string, std::vector<std::int64_t>, std::less<>>;

// The views point at string literals, so the views the accessors return stay valid for the whole
// run.
struct CommandInfo {
  std::string_view raw;
  std::string_view title;
  std::string_view symbol;
};

constexpr std::string_view split2x1 = "rectangle.split.2x1.fill";
constexpr std::string_view split1x2 = "rectangle.split.1x2.fill";
constexpr std::string_view split2x2 = "rectangle.split.2x2.fill";
constexpr std::string_view split3x1 = "rectangle.split.3x1.fill";
constexpr std::string_view filled = "rectangle.fill";

// Indexed by WindowCommand::Case.
constexpr std::array<CommandInfo, WindowCommand::count> table{{
    {"leftHalf", "Left Half", split2x1},
    {"rightHalf", "Right Half", split2x1},
    {"topHalf", "Top Half", split1x2},
    {"bottomHalf", "Bottom Half", split1x2},
    {"topLeftQuarter", "Top Left Quarter", split2x2},
    {"topRightQuarter", "Top Right Quarter", split2x2},
    {"bottomLeftQuarter", "Bottom Left Quarter", split2x2},
    {"bottomRightQuarter", "Bottom Right Quarter", split2x2},
    {"firstThird", "First Third", split3x1},
    {"centerThird", "Center Third", split3x1},
    {"lastThird", "Last Third", split3x1},
    {"firstTwoThirds", "First Two Thirds", split3x1},
    {"lastTwoThirds", "Last Two Thirds", split3x1},
    {"topThird", "Top Third", split3x1},
    {"bottomThird", "Bottom Third", split3x1},
    {"maximize", "Maximize", filled},
    {"almostMaximize", "Almost Maximize", filled},
    {"center", "Center", filled},
    {"reasonableSize", "Reasonable Size", "rectangle.inset.filled"},
    {"makeLarger", "Make Larger", "arrow.up.left.and.arrow.down.right"},
    {"makeSmaller", "Make Smaller", "arrow.down.right.and.arrow.up.left"},
    {"previousDisplay", "Move to Previous Display", "rectangle.on.rectangle"},
    {"nextDisplay", "Move to Next Display", "rectangle.on.rectangle"},
    {"restore", "Restore", "arrow.uturn.backward"},
}};

// The table's rows must follow the order of Case: a row out of place gives a command another
// command's name, title and symbol.
const CommandInfo& info(WindowCommand c) {
  return table[static_cast<std::size_t>(c.value())];
}

// An entry is accepted only when every element is a number; a number that has no
// 64-bit integer value (not finite, out of range) is refused like any other element.
std::optional<std::vector<std::int64_t>> acceptedArray(const platform::Value& v) {
  // A value that is not an array is refused; an empty array is accepted as an empty vector.
  const auto* array = v.get<platform::Array>();
  if (!array) return std::nullopt;
  std::vector<std::int64_t> out;
  out.reserve(array->size());
  for (const auto& element : *array) {
    auto n = platform::numberIntegerValue(element);
    if (!n) return std::nullopt;
    out.push_back(*n);
  }
  return out;
}

// Any numeric array of any length, under any name, is kept, so setShortcut writes back entries
// that shortcutFrom would refuse instead of dropping them.
Pairs storedShortcutPairs() {
  Pairs pairs;
  auto stored = platform::defaults().dictionary(settings::keys::windowCommandShortcuts.key);
  if (!stored) return pairs;
  for (const auto& [name, value] : *stored) {
    if (auto numbers = acceptedArray(value)) pairs.emplace(name, std::move(*numbers));
  }
  return pairs;
}

// The shortcut an accepted entry of exactly two numbers makes, read in place.
std::optional<LauncherHotKey> shortcutFrom(const platform::Value& v) {
  const auto* array = v.get<platform::Array>();
  // Only a pair is a shortcut: one number or three are ignored when reading.
  if (!array || array->size() != 2) return std::nullopt;
  auto keyCode = platform::numberIntegerValue((*array)[0]);
  auto modifiers = platform::numberIntegerValue((*array)[1]);
  if (!keyCode || !modifiers) return std::nullopt;
  return LauncherHotKey{*keyCode, input::maskedModifiers(*modifiers)};
}

// Validity is not checked here, so shortcut() may return an invalid shortcut exactly as it was
// stored.
std::map<std::string, LauncherHotKey, std::less<>> storedShortcuts() {
  std::map<std::string, LauncherHotKey, std::less<>> out;
  auto stored = platform::defaults().dictionary(settings::keys::windowCommandShortcuts.key);
  if (!stored) return out;
  for (const auto& [name, value] : *stored)
    if (auto shortcut = shortcutFrom(value)) out.emplace(name, *shortcut);
  return out;
}

// Repeated names collapse into one entry of the set.
std::set<std::string, std::less<>> disabledKeys() {
  auto names = platform::defaults().stringArray(settings::keys::windowCommandsDisabled.key);
  if (!names) return {};
  return {names->begin(), names->end()};
}

// Expands 0 … count-1 into the cases in enum order: for count 24, leftHalf through restore.
template <std::size_t... I>
constexpr std::array<WindowCommand, sizeof...(I)> makeAllCases(std::index_sequence<I...>) {
  return {WindowCommand(static_cast<WindowCommand::Case>(I))...};
}

}  // namespace

const std::array<WindowCommand, WindowCommand::count>& WindowCommand::allCases() {
  // Built at compile time and static, so the returned reference stays valid.
  static constexpr auto all = makeAllCases(std::make_index_sequence<count>{});
  return all;
}

// A linear search over 24 names; the comparison is exact and case-sensitive.
std::optional<WindowCommand> WindowCommand::fromRawValue(std::string_view raw) {
  for (auto c : allCases())
    if (info(c).raw == raw) return c;
  return std::nullopt;
}

std::string_view WindowCommand::rawValue() const {
  return info(*this).raw;
}
std::string_view WindowCommand::title() const {
  return info(*this).title;
}
std::string_view WindowCommand::symbol() const {
  return info(*this).symbol;
}

LauncherHotKey WindowCommand::shortcut() const {
  // Decodes the whole dictionary at every call; a command without an entry gets a default
  // LauncherHotKey.
  auto shortcuts = storedShortcuts();
  auto it = shortcuts.find(rawValue());
  return it == shortcuts.end() ? LauncherHotKey{} : it->second;
}

bool WindowCommand::isEnabled() const {
  // Reads the stored array again at every call.
  return !disabledKeys().contains(rawValue());
}

void WindowCommand::setShortcut(const std::optional<LauncherHotKey>& shortcut,
                                WindowCommand command) {
  Pairs pairs = storedShortcutPairs();
  std::string name(command.rawValue());
  // Erasing a name that is absent does nothing, so clearing twice is harmless.
  if (!shortcut || !shortcut->isValid()) {
    pairs.erase(name);
  } else {
    // Stored as [keyCode, masked modifiers], the same shape shortcutFrom reads back.
    pairs.insert_or_assign(
        name, std::vector<std::int64_t>{
                  shortcut->keyCode,
                  static_cast<std::int64_t>(input::maskedModifiers(shortcut->modifiers))});
  }
  // The entries come from an ordered map, so the stored dictionary is rebuilt with its names in
  // sorted order.
  platform::Dictionary out;
  for (const auto& [key, numbers] : pairs) {
    platform::Array array(numbers.begin(), numbers.end());
    out.emplace(key, std::move(array));
  }
  platform::defaults().set(settings::keys::windowCommandShortcuts.key, std::move(out));
}

void WindowCommand::setEnabled(bool enabled, WindowCommand command) {
  auto disabled = disabledKeys();
  if (enabled) {
    // Enabling a command that is not disabled, or disabling one twice, leaves the set unchanged;
    // it is written back sorted by name.
    if (auto it = disabled.find(command.rawValue()); it != disabled.end()) disabled.erase(it);
  } else {
    disabled.emplace(command.rawValue());
  }
  platform::defaults().set(settings::keys::windowCommandsDisabled.key,
                           platform::stringArrayValue({disabled.begin(), disabled.end()}));
}

namespace {

// The stored shortcuts that a key press can match, in table order.
struct ShortcutTable {
  std::array<LauncherHotKey, WindowCommand::count> shortcuts{};
  // Only the first size entries of both arrays hold data; the two arrays are filled together,
  // entry for entry.
  std::array<std::size_t, WindowCommand::count> commands{};  // positions in allCases()
  std::size_t size = 0;
};

ShortcutTable decodeShortcutTable() {
  // Indexed by Case, so entries under names that are not commands are simply dropped.
  std::array<std::optional<LauncherHotKey>, WindowCommand::count> byCommand;
  platform::defaults().read(settings::keys::windowCommandShortcuts.key,
                            [&](const platform::Value* stored) {
                              // stored is null when the key is absent from the store.
                              const auto* shortcuts =
                                  stored ? stored->get<platform::Dictionary>() : nullptr;
                              if (!shortcuts) return;
                              for (const auto& [name, value] : *shortcuts) {
                                auto c = WindowCommand::fromRawValue(name);
                                auto shortcut = shortcutFrom(value);
                                // matches() refuses invalid shortcuts and bare modifiers.
                                if (c && shortcut && shortcut->isValid() &&
                                    !shortcut->isBareModifier())
                                  byCommand[static_cast<std::size_t>(c->value())] = shortcut;
                              }
                            });
  ShortcutTable table;
  // Compacts in Case order: shortcuts only for rightHalf (1) and center (17) give size 2 and
  // commands {1, 17}.
  for (std::size_t i = 0; i < WindowCommand::count; ++i) {
    if (!byCommand[i]) continue;
    table.shortcuts[table.size] = *byCommand[i];
    table.commands[table.size++] = i;
  }
  return table;
}

}  // namespace

std::optional<WindowCommand> WindowCommand::command(std::int64_t keyCode,
                                                    input::EventFlags cgFlags) {
  // Runs for every key-down the event tap examines: the stored dictionary is decoded
  // once per change of the store, not once per key.
  thread_local platform::UserDefaults::Decoded<ShortcutTable> slot;
  const auto& table = platform::defaults().decoded(slot, decodeShortcutTable);
  for (std::size_t i = 0; i < table.size; ++i) {
    // The earliest command in the table wins.
    // Only valid shortcuts that are not bare modifiers are in the table: what remains of
    // matches() is the comparison.
    const auto& shortcut = table.shortcuts[i];
    // The stored modifiers were already masked in shortcutFrom, so masking them again changes
    // nothing.
    if (shortcut.keyCode == keyCode &&
        LauncherHotKey::modifierFlags(cgFlags) == input::maskedModifiers(shortcut.modifiers))
      return allCases()[table.commands[i]];
  }
  return std::nullopt;
}

}  // namespace orlune::windows
