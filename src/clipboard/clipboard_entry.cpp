#include "clipboard/clipboard_entry.h"

#include "platform/dispatch.h"
#include "platform/services.h"
#include "platform/text.h"

namespace orlune::clipboard {

TimePoint currentTime() {
  return platform::dispatch().wallClock() - unixTimeOfReferenceDate;
}

bool ClipboardEntry::isMultiline() const {
  return !isImage() && content.find_first_of("\r\n") != std::string::npos;
}

std::string ClipboardEntry::preview() const {
  if (isImage()) return content.empty() ? std::string(imageContent) : content;
  std::string line;
  line.reserve(content.size());
  for (std::size_t i = 0; i < content.size(); ++i) {
    char c = content[i];
    if (c == '\r' && i + 1 < content.size() && content[i + 1] == '\n') {
      line += ' ';
      ++i;
    } else if (c == '\n' || c == '\t') {
      line += ' ';
    } else {
      line += c;
    }
  }
  return platform::text::trimmedWhitespace(line);
}

bool isImageFileName(std::string_view name) {
  constexpr std::string_view extension = ".png";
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
  auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
  mix(std::hash<std::string>()(e.content));
  mix(std::hash<std::optional<std::string>>()(e.imageFileName));
  mix(std::hash<std::optional<std::string>>()(e.imageHash));
  mix(std::hash<double>()(e.createdAt));
  return h;
}
