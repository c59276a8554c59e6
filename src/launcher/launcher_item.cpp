/*
 * Builds launcher rows from ten payload kinds and derives each row's identifier and shown name
 * from whichever payload it holds. Each factory wraps its argument in the private payload variant.
 * id() and name() dispatch on that variant with one lambda per alternative, and the typed
 * accessors read it back with std::get_if. Snippets are held through a shared pointer to a const
 * snippet, so copies of a row share one snippet.
 */
#include "launcher/launcher_item.h"

namespace orlune::launcher {
namespace {

// Puts the query in double quotes after the prefix: the prefix Search Files for and the query cat
// give Search Files for "cat".
std::string quotedQuery(std::string_view prefix, const std::string& query) {
  std::string out(prefix);
  out += '"';
  out += query;
  out += '"';
  return out;
}

// Merges several lambdas into one visitor whose call operators overload one another; the deduction
// guide below lets a braced list of lambdas name the type without template arguments.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

LauncherItem LauncherItem::app(LaunchableApp app) { return LauncherItem(std::move(app)); }
LauncherItem LauncherItem::command(windows::WindowCommand command) {
  return LauncherItem(Payload(command));
}
LauncherItem LauncherItem::action(LauncherAction action) { return LauncherItem(Payload(action)); }
LauncherItem LauncherItem::clipboardEntry(clipboard::ClipboardEntry entry) {
  return LauncherItem(std::move(entry));
}
LauncherItem LauncherItem::file(FileSearchResult result) { return LauncherItem(std::move(result)); }
LauncherItem LauncherItem::fileSearch(std::string query) {
  return LauncherItem(FileSearchQuery{std::move(query)});
}
LauncherItem LauncherItem::fileSearchStatus(std::string text) {
  return LauncherItem(StatusText{std::move(text)});
}
// Moves the snippet into a newly allocated const snippet, so later changes to the caller's value
// do not reach the row.
LauncherItem LauncherItem::snippet(snippets::TextSnippet snippet) {
  return LauncherItem(SnippetCopy{std::make_shared<const snippets::TextSnippet>(std::move(snippet))});
}
// Shares the given snippet rather than copying it; id() and name() dereference it without a check,
// so it must not be null.
LauncherItem LauncherItem::snippet(std::shared_ptr<const snippets::TextSnippet> snippet) {
  return LauncherItem(SnippetCopy{std::move(snippet)});
}
LauncherItem LauncherItem::screenshot(screenshot::ScreenshotCommand command) {
  return LauncherItem(Payload(command));
}
LauncherItem LauncherItem::webSearch(std::string query) {
  return LauncherItem(WebSearchQuery{std::move(query)});
}

// Only the three payloads that are a bare string answer. The pointer points into this row's
// payload and is valid only while the row is alive and unchanged.
const std::string* LauncherItem::textValue() const {
  if (const auto* q = std::get_if<FileSearchQuery>(&payload_)) return &q->query;
  if (const auto* s = std::get_if<StatusText>(&payload_)) return &s->text;
  if (const auto* w = std::get_if<WebSearchQuery>(&payload_)) return &w->query;
  return nullptr;
}

const snippets::TextSnippet* LauncherItem::snippetValue() const {
  const auto* copy = std::get_if<SnippetCopy>(&payload_);
  return copy ? copy->snippet.get() : nullptr;
}

// The prefixes keep ids of different kinds apart, so a window command and an action with the same
// raw value still differ; an application's id goes in unprefixed. std::visit needs a lambda for
// every alternative, so a new payload kind will not compile until it is added here and in name().
std::string LauncherItem::id() const {
  return std::visit(
      Overloaded{
          [](const LaunchableApp& a) { return a.id; },
          [](const windows::WindowCommand& c) { return "window:" + std::string(c.rawValue()); },
          [](const LauncherAction& a) { return "action:" + std::string(a.rawValue()); },
          [](const clipboard::ClipboardEntry& e) { return "clip:" + e.id.uuidString(); },
          [](const FileSearchResult& r) { return "file:" + r.path; },
          [](const FileSearchQuery& q) { return "fileSearch:" + q.query; },
          [](const StatusText& s) { return "fileSearchStatus:" + s.text; },
          [](const SnippetCopy& s) { return "snippet:" + s.snippet->id().uuidString(); },
          [](const screenshot::ScreenshotCommand& c) {
            return "screenshot:" + std::string(c.rawValue());
          },
          [](const WebSearchQuery& q) { return "web:" + q.query; },
      },
      payload_);
}

// Window commands, actions and screenshots show their titles, files their last path component,
// status rows their text as it is, and the two search rows a quoted prompt.
std::string LauncherItem::name() const {
  return std::visit(
      Overloaded{
          [](const LaunchableApp& a) { return a.name; },
          [](const windows::WindowCommand& c) { return std::string(c.title()); },
          [](const LauncherAction& a) { return std::string(a.title()); },
          [](const clipboard::ClipboardEntry& e) { return e.preview(); },
          [](const FileSearchResult& r) { return r.name(); },
          [](const FileSearchQuery& q) { return quotedQuery("Search Files for ", q.query); },
          [](const StatusText& s) { return s.text; },
          [](const SnippetCopy& s) { return s.snippet->title; },
          [](const screenshot::ScreenshotCommand& c) { return std::string(c.title()); },
          [](const WebSearchQuery& q) { return quotedQuery("Search Web for ", q.query); },
      },
      payload_);
}

}  // namespace orlune::launcher
