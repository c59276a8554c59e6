/*
 * Decides whether a launcher query should offer file search before web search. The query is
 * lower-cased, split on whitespace and each piece trimmed of quoting and punctuation at both ends.
 * Each token is then checked against fixed lists: as a web address by its last host label, as a
 * path by its slashes, or as a file name by its dotfile name or extension. A single web-address
 * token outweighs any number of path or file-name tokens.
 */
#include "launcher/file_intent.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "platform/text.h"

namespace orlune::launcher::file_intent {
namespace {

// Stripped from both ends of a token only, so "(notes.md)," becomes "notes.md" while inner
// brackets stay.
constexpr std::u32string_view tokenTrimCharacters = U"\"'`()[]{}<>,;:!?";

// A dotfile matches by its whole name or its name followed by a dot: ".env" and ".env.local" match
// "env", ".envrc" does not.
constexpr std::array<std::string_view, 11> dotfilePrefixes{
    "bashrc", "dockerignore", "editorconfig", "env",       "eslintrc", "gitignore",
    "npmrc",  "prettierrc",   "swiftlint",    "yarnrc",    "zshrc"};

constexpr std::array<std::string_view, 58> fileExtensions{
    "applescript", "c",     "cc",    "cpp",        "cs",          "css",   "csv",   "doc",
    "docx",        "fig",   "gif",   "go",         "h",           "heic",  "html",  "java",
    "jpeg",        "jpg",   "js",    "json",       "key",         "kt",    "lock",  "log",
    "md",          "mdx",   "mov",   "mp3",        "mp4",         "pdf",   "php",   "plist",
    "png",         "ppt",   "pptx",  "py",         "rb",          "rs",    "rtf",   "sh",
    "sketch",      "sqlite", "storyboard", "strings", "swift",    "toml",  "ts",    "tsx",
    "txt",         "vue",   "xls",   "xlsx",       "xml",         "xcodeproj", "xcworkspace",
    "yaml",        "yml",   "zip"};

// Compared with the last label of the host only, so "docs.github.io" matches through "io".
constexpr std::array<std::string_view, 13> webAddressSuffixes{
    "ai", "app", "co", "com", "dev", "edu", "gov", "io", "me", "net", "org", "tv", "xyz"};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& set, std::string_view s) {
  return std::find(set.begin(), set.end(), s) != set.end();
}

bool startsWith(std::string_view s, std::string_view prefix) {
  // substr clamps to the string's length, so a string shorter than the prefix compares unequal.
  return s.substr(0, prefix.size()) == prefix;
}

std::vector<std::string> tokens(std::string_view query) {
  // Lower-cased first and split per code point, so multi-byte whitespace splits tokens and trim
  // characters are matched whole.
  std::u32string lowered = platform::text::toUtf32(platform::text::lowercased(query));
  std::vector<std::string> out;
  std::u32string piece;
  auto finish = [&] {
    // A piece made only of trim characters, such as "()", yields no token.
    auto first = piece.find_first_not_of(tokenTrimCharacters);
    if (first != std::u32string::npos) {
      auto last = piece.find_last_not_of(tokenTrimCharacters);
      out.push_back(platform::text::toUtf8(
          std::u32string_view(piece).substr(first, last - first + 1)));
    }
    piece.clear();
  };
  for (char32_t c : lowered) {
    if (platform::text::isWhitespaceOrNewline(c))
      finish();
    else
      piece.push_back(c);
  }
  // Flushes the last piece, which has no whitespace after it.
  finish();
  return out;
}

}  // namespace

bool isWebAddressToken(std::string_view token) {
  if (startsWith(token, "http://") || startsWith(token, "https://") || startsWith(token, "www."))
    return true;
  auto begin = token.find_first_not_of('/');
  if (begin == std::string_view::npos) return false;
  // Leading slashes are skipped and the host ends at the next slash or the token's end:
  // "//example.com/a" gives "example.com".
  std::string_view host = token.substr(begin, token.find('/', begin) - begin);
  if (host.find('.') == std::string_view::npos) return false;
  // The last non-empty label.
  while (!host.empty() && host.back() == '.') host.remove_suffix(1);
  // A host of dots only, such as "...", has no label left.
  if (host.empty()) return false;
  auto dot = host.rfind('.');
  std::string_view last = dot == std::string_view::npos ? host : host.substr(dot + 1);
  return contains(webAddressSuffixes, last);
}

bool isPathLikeToken(std::string_view token) {
  return token.find_first_of("/\\") != std::string_view::npos;
}

bool isFileNameToken(std::string_view token) {
  if (startsWith(token, ".")) {
    std::string_view rest = token.substr(1);
    return std::any_of(dotfilePrefixes.begin(), dotfilePrefixes.end(), [&](std::string_view d) {
      return rest == d || (startsWith(rest, d) && rest.size() > d.size() && rest[d.size()] == '.');
    });
  }
  auto dot = token.rfind('.');
  // A trailing dot such as "draft." has no extension; "report.final.pdf" is judged by "pdf".
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == token.size()) return false;
  return contains(fileExtensions, token.substr(dot + 1));
}

bool prefersFileSearchFallback(std::string_view query) {
  auto list = tokens(query);
  // An empty or whitespace-only query gives no tokens.
  if (list.empty()) return false;
  if (std::any_of(list.begin(), list.end(), [](const auto& t) { return isWebAddressToken(t); }))
    return false;
  return std::any_of(list.begin(), list.end(),
                     [](const auto& t) { return isPathLikeToken(t) || isFileNameToken(t); });
}

}  // namespace orlune::launcher::file_intent
