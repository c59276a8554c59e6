/*
 * Derives display and search text from clipboard entries and checks image file names. preview
 * flattens line breaks and tabs into spaces. previewStart does the same for only the start of a
 * long text, cutting at a character boundary. searchText lower-cases and NFC-normalises the
 * preview, and the hash combines every field that the defaulted equality compares.
 */
#include "clipboard/clipboard_entry.h"

#include "platform/dispatch.h"
#include "platform/services.h"
#include "platform/text.h"

namespace orlune::clipboard {

TimePoint currentTime() {
  // Moves the Unix-epoch wall clock to the 2001 reference date, so a clock reading of 978307260
  // becomes 60.
  return platform::dispatch().wallClock() - unixTimeOfReferenceDate;
}

bool ClipboardEntry::isMultiline() const {
  return !isImage() && content.find_first_of("\r\n") != std::string::npos;
}

namespace {

// The output is never longer than the input, so the buffer is sized once and shrunk at the end.
// For example, "a\r\nb\tc" becomes "a b c", while a lone "\r" is kept.
std::string oneLine(std::string_view text) {
  std::string line(text.size(), ' ');
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      line[n++] = ' ';
      ++i;
    } else {
      line[n++] = c == '\n' || c == '\t' ? ' ' : c;
    }
  }
  line.resize(n);
  return platform::text::trimmedWhitespace(line);
}

}  // namespace

std::string ClipboardEntry::preview() const {
  if (isImage()) return content.empty() ? std::string(imageContent) : content;
  return oneLine(content);
}

std::string ClipboardEntry::previewStart(std::size_t maxBytes) const {
  if (isImage()) return preview();
  // The plain white space the preview trims first, however long.
  std::size_t start = 0;
  while (start < content.size()) {
    const char c = content[start];
    if (c == ' ' || c == '\t' || c == '\n')
      ++start;
    else if (c == '\r' && start + 1 < content.size() && content[start + 1] == '\n')
      start += 2;
    else
      break;
  }
  // When the rest fits, it is flattened whole and gets no ellipsis.
  if (content.size() - start <= maxBytes) return oneLine(std::string_view(content).substr(start));
  // Whole characters only. A window a little longer than the limit holds every
  // character that fits; its last one may go on past it.
  constexpr std::size_t slack = 64;
  auto characters =
      platform::text::graphemes(std::string_view(content).substr(start, maxBytes + slack));
  // The rest is longer than maxBytes here, so the window holds at least one character. Its last
  // grapheme may be cut by the window's edge, so it is dropped before characters are added up to
  // maxBytes.
  characters.pop_back();
  std::string whole;
  for (const auto& character : characters) {
    if (whole.size() + character.size() > maxBytes) break;
    whole += character;
  }
  return oneLine(whole) + "\u2026";
}

std::string ClipboardEntry::searchText() const {
  namespace text = platform::text;
  return text::nfc(text::lowercased(preview()));
}

bool isImageFileName(std::string_view name) {
  constexpr std::string_view extension = ".png";
  // A UUID string is 36 characters, so only 40-character names ending in ".png" are parsed.
  if (name.size() != 36 + extension.size() || !name.ends_with(extension)) return false;
  return platform::Uuid::parse(name.substr(0, 36)).has_value();
}

std::string imageFileName(const platform::Uuid& id) {
  return id.uuidString() + ".png";
}

}  // namespace orlune::clipboard

std::size_t std::hash<orlune::clipboard::ClipboardEntry>::operator()(
    const orlune::clipboard::ClipboardEntry& e) const noexcept {
  std::size_t h = std::hash<orlune::platform::Uuid>()(e.id);
  // Each field's hash is mixed into the running value in turn, so equal entries always give equal
  // hashes.
  auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
  mix(std::hash<std::string>()(e.content));
  mix(std::hash<std::optional<std::string>>()(e.imageFileName));
  mix(std::hash<std::optional<std::string>>()(e.imageHash));
  mix(std::hash<double>()(e.createdAt));
  return h;
}
