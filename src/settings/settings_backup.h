#pragma once
// The settings backup: the settings together with the whole snippet library in one
// small TOML file that the program writes itself and reads back.

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/value.h"
#include "snippets/snippet.h"

namespace orlune::settings::SettingsBackup {

inline constexpr std::array<std::string_view, 4> boolKeys{
    "switcherEnabled", "mouseScrollNavigationEnabled", "launchAtLoginEnabled",
    "snippetExpansionEnabled"};
inline constexpr std::array<std::string_view, 2> intKeys{"launcherHotKeyKeyCode",
                                                         "launcherHotKeyModifiers"};
inline constexpr std::array<std::string_view, 1> stringKeys{"snippetExpansionTrigger"};
inline constexpr std::array<std::string_view, 2> stringArrayKeys{"launcherRecentApps",
                                                                "windowCommandsDisabled"};
inline constexpr std::array<std::string_view, 2> jsonObjectKeys{"launcherWindowPositions",
                                                               "windowCommandShortcuts"};

inline constexpr std::string_view defaultFileName = "orlune-settings.toml";

// The value of one key line.
using Value = std::variant<bool, std::int64_t, std::string, std::vector<std::string>>;
using Table = std::map<std::string, Value, std::less<>>;

class Error : public std::exception {
 public:
  enum class Kind { invalidLine, invalidValue, missingSnippetField, unreadable, notABackup };

  static Error invalidLine(std::size_t line) { return Error(Kind::invalidLine, line, {}); }
  static Error invalidValue(std::size_t line) { return Error(Kind::invalidValue, line, {}); }
  static Error missingSnippetField(std::string field) {
    return Error(Kind::missingSnippetField, 0, std::move(field));
  }
  static Error unreadable() { return Error(Kind::unreadable, 0, {}); }
  // Neither a "[defaults]" table nor a snippet: importing it would only empty the library.
  static Error notABackup() { return Error(Kind::notABackup, 0, {}); }

  Kind kind() const { return kind_; }
  std::size_t line() const { return line_; }
  const std::string& field() const { return field_; }
  const std::string& errorDescription() const { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  Error(Kind kind, std::size_t line, std::string field);
  Kind kind_;
  std::size_t line_;
  std::string field_;
  std::string message_;
};

// Writing. `toml` reads the settings from the installed defaults store at the moment
// of the call; `exportTo` writes its text atomically and throws std::system_error
// (with the failing step in its message) when the file cannot be written.
std::string toml(const std::vector<snippets::TextSnippet>& snippets);
void exportTo(const std::filesystem::path& path, const std::vector<snippets::TextSnippet>& snippets);
std::string quote(std::string_view s);
std::string array(const std::vector<std::string>& strings);
// The compact, key-sorted JSON text of a dictionary setting; "{}" for anything that
// has no JSON form.
std::string jsonString(const std::optional<platform::Value>& stored);

// Reading, all or nothing: the whole file is read, parsed and converted before any
// setting is written; throws Error. Gives the snippets for the caller to store.
std::vector<snippets::TextSnippet> importFrom(const std::filesystem::path& path);

struct Parsed {
  bool hasDefaults = false;  // a "[defaults]" table, even an empty one
  Table defaults;
  std::vector<Table> snippets;
};
Parsed parse(std::string_view text);
Value parseValue(std::string_view text, std::size_t line);
std::string parseString(std::string_view text, std::size_t line);
std::pair<std::string, std::string_view> parseLeadingString(std::string_view text,
                                                             std::size_t line);
std::vector<std::string> parseStringArray(std::string_view text, std::size_t line);

// Writes the settings the map holds with the expected kind; never fails.
void apply(const Table& defaults);
snippets::TextSnippet snippet(const Table& table);
std::vector<snippets::SnippetImagePayload> imagePayloads(const Table& table);
bool contentContainsValue(const snippets::SnippetContent& content);

}  // namespace orlune::settings::SettingsBackup
