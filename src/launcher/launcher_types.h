#pragma once
// The values the launcher's model, ranking and views share: its modes, its built-in
// actions, an installed application and a file found by file search.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orlune::launcher {

enum class LauncherMode : std::uint8_t { main, clipboardHistory, fileSearch };

class LauncherAction {
 public:
  enum class Case : std::uint8_t { clipboardHistory, settings, snippets, caffeine };

  constexpr LauncherAction(Case c) : case_(c) {}  // NOLINT(google-explicit-constructor)

  static const LauncherAction clipboardHistory;
  static const LauncherAction settings;
  static const LauncherAction snippets;
  static const LauncherAction caffeine;
  // In declaration order: the order of the candidates and of the empty-query list.
  static const std::array<LauncherAction, 4> allCases;

  // Exact, case-sensitive match of a raw value.
  static std::optional<LauncherAction> fromRawValue(std::string_view raw);

  constexpr Case value() const { return case_; }
  std::string_view rawValue() const;
  // Keep-awake's title follows its state at the moment it is asked for.
  std::string_view title() const;
  // A system symbol name; empty for keep-awake, whose row shows the cup image.
  std::string_view symbol() const;

  friend constexpr bool operator==(LauncherAction, LauncherAction) = default;

 private:
  Case case_;
};

inline constexpr LauncherAction LauncherAction::clipboardHistory{Case::clipboardHistory};
inline constexpr LauncherAction LauncherAction::settings{Case::settings};
inline constexpr LauncherAction LauncherAction::snippets{Case::snippets};
inline constexpr LauncherAction LauncherAction::caffeine{Case::caffeine};
inline constexpr std::array<LauncherAction, 4> LauncherAction::allCases{
    clipboardHistory, settings, snippets, caffeine};

// An installed application, as the application catalog found it.
struct LaunchableApp {
  std::string id;    // the bundle identifier, else the bundle's path; unique in the catalog
  std::string name;  // shown and scored
  std::string path;  // the ".app" folder

  // The bundle's path with symbolic links resolved: where its icon is read from.
  std::string iconSourcePath() const;

  friend bool operator==(const LaunchableApp&, const LaunchableApp&) = default;
};

// A file or folder that file search found.
struct FileSearchResult {
  std::string path;

  const std::string& id() const { return path; }
  // The last path component.
  std::string name() const;
  // The path without its last component.
  std::string parentPath() const;

  friend bool operator==(const FileSearchResult&, const FileSearchResult&) = default;
};

}  // namespace orlune::launcher

template <>
struct std::hash<orlune::launcher::LaunchableApp> {
  std::size_t operator()(const orlune::launcher::LaunchableApp& a) const noexcept {
    return std::hash<std::string>{}(a.id) ^ (std::hash<std::string>{}(a.path) << 1);
  }
};
template <>
struct std::hash<orlune::launcher::FileSearchResult> {
  std::size_t operator()(const orlune::launcher::FileSearchResult& r) const noexcept {
    return std::hash<std::string>{}(r.path);
  }
};
