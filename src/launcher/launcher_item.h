#pragma once
// One row of the launcher list. Its identifier is what the recents list stores and the
// last tie-break of the ranking; its name is what the ranking scores and the row shows.

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "clipboard/clipboard_entry.h"
#include "launcher/launcher_types.h"
#include "screenshot/screenshot_command.h"
#include "snippets/snippet.h"
#include "windows/window_command.h"

namespace orlune::launcher {

class LauncherItem {
 public:
  // In declaration order.
  enum class Kind : std::uint8_t {
    app,
    command,
    action,
    clipboardEntry,
    file,
    fileSearch,
    fileSearchStatus,
    snippet,
    screenshot,
    webSearch,
  };

  static LauncherItem app(LaunchableApp app);
  static LauncherItem command(windows::WindowCommand command);
  static LauncherItem action(LauncherAction action);
  static LauncherItem clipboardEntry(clipboard::ClipboardEntry entry);
  static LauncherItem file(FileSearchResult result);
  static LauncherItem fileSearch(std::string query);
  static LauncherItem fileSearchStatus(std::string text);
  // The row keeps a copy of the snippet as it is now.
  static LauncherItem snippet(snippets::TextSnippet snippet);
  static LauncherItem snippet(std::shared_ptr<const snippets::TextSnippet> snippet);
  static LauncherItem screenshot(screenshot::ScreenshotCommand command);
  static LauncherItem webSearch(std::string query);

  Kind kind() const { return static_cast<Kind>(payload_.index()); }

  // "window:", "action:", "clip:", "file:", "fileSearch:", "fileSearchStatus:",
  // "snippet:", "screenshot:" or "web:" and the payload; an application's own id.
  std::string id() const;
  // Keep-awake's name follows its state each time it is read.
  std::string name() const;

  // The payload of each kind; null for a row of another kind.
  const LaunchableApp* appValue() const { return std::get_if<LaunchableApp>(&payload_); }
  const windows::WindowCommand* commandValue() const {
    return std::get_if<windows::WindowCommand>(&payload_);
  }
  const LauncherAction* actionValue() const { return std::get_if<LauncherAction>(&payload_); }
  const clipboard::ClipboardEntry* clipboardEntryValue() const {
    return std::get_if<clipboard::ClipboardEntry>(&payload_);
  }
  const FileSearchResult* fileValue() const { return std::get_if<FileSearchResult>(&payload_); }
  // The query of a file-search or web-search row, the text of a status row.
  const std::string* textValue() const;
  const snippets::TextSnippet* snippetValue() const;
  const screenshot::ScreenshotCommand* screenshotValue() const {
    return std::get_if<screenshot::ScreenshotCommand>(&payload_);
  }

 private:
  struct FileSearchQuery {
    std::string query;
  };
  struct StatusText {
    std::string text;
  };
  struct SnippetCopy {
    std::shared_ptr<const snippets::TextSnippet> snippet;
  };
  struct WebSearchQuery {
    std::string query;
  };
  using Payload =
      std::variant<LaunchableApp, windows::WindowCommand, LauncherAction, clipboard::ClipboardEntry,
                   FileSearchResult, FileSearchQuery, StatusText, SnippetCopy,
                   screenshot::ScreenshotCommand, WebSearchQuery>;

  explicit LauncherItem(Payload payload) : payload_(std::move(payload)) {}

  Payload payload_;
};

}  // namespace orlune::launcher
