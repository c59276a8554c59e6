/*
 * Gives the built-in actions their raw names, titles and symbols, gives an installed application
 * its icon path, and splits a found file's path into its name and its parent folder. The
 * keep-awake title is read live from the keep-awake controller. Both path functions first drop
 * trailing slashes, so a path ending in a slash splits like one without.
 */
#include "launcher/launcher_types.h"

#include "app/caffeine_controller.h"
#include "platform/file_system.h"
#include "platform/services.h"

namespace orlune::launcher {
namespace {

// Trailing slashes do not make a component of their own ("/a/b/" is "/a/b").
std::string_view withoutTrailingSlashes(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  // Stops at one character, so / and /// both become /.
  return path;
}

}  // namespace

std::optional<LauncherAction> LauncherAction::fromRawValue(std::string_view raw) {
  for (LauncherAction action : allCases)
    if (action.rawValue() == raw) return action;
  return std::nullopt;
}

std::string_view LauncherAction::rawValue() const {
  switch (case_) {
    case Case::clipboardHistory: return "clipboardHistory";
    case Case::settings: return "settings";
    case Case::snippets: return "snippets";
    case Case::caffeine: return "caffeine";
  }
  return {};
}

std::string_view LauncherAction::title() const {
  switch (case_) {
    case Case::clipboardHistory: return "Clipboard History";
    case Case::settings: return "orlune Settings";
    case Case::snippets: return "orlune Snippets";
    case Case::caffeine:
      return app::CaffeineController::shared().isCaffeinated() ? "Decaffeinate" : "Caffeinate";
  }
  return {};
}

std::string_view LauncherAction::symbol() const {
  switch (case_) {
    case Case::clipboardHistory: return "doc.on.clipboard";
    case Case::settings: return "gearshape";
    case Case::snippets: return "text.quote";
    case Case::caffeine: return "";
  }
  return {};
}

std::string LaunchableApp::iconSourcePath() const {
  auto* files = platform::services().fileSystem;
  // Without a file system service the path is returned as given, with its links unresolved.
  return files ? files->resolvingSymlinks(path) : path;
}

std::string FileSearchResult::name() const {
  std::string_view p = withoutTrailingSlashes(path);
  // The root is its own name. A path with no slash is also its own name, and /a/b/ gives b.
  if (p == "/") return "/";
  auto slash = p.rfind('/');
  return std::string(slash == std::string_view::npos ? p : p.substr(slash + 1));
}

std::string FileSearchResult::parentPath() const {
  std::string_view p = withoutTrailingSlashes(path);
  auto slash = p.rfind('/');
  if (slash == std::string_view::npos) return "";
  // A slash at position 0 means the parent is the root: /a gives /, while / itself has no parent
  // and gives empty.
  if (slash == 0) return p.size() > 1 ? "/" : "";
  // The parent loses its own trailing slashes too, so a//b gives a.
  return std::string(withoutTrailingSlashes(p.substr(0, slash)));
}

}  // namespace orlune::launcher
