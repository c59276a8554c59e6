#pragma once
// One item of the clipboard history: a text, or an image kept as a PNG file in the
// history's images folder.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/uuid.h"

namespace orlune::clipboard {

// Seconds since 2001-01-01T00:00:00 UTC, the history file's unit.
using TimePoint = double;
inline constexpr double unixTimeOfReferenceDate = 978307200.0;
// The current wall-clock time from the platform's dispatch.
TimePoint currentTime();

struct ClipboardEntry {
  static constexpr std::string_view imageContent = "Image";

  platform::Uuid id;                         // kept when the entry moves to the front
  std::string content;                       // the text, or "Image" for an image
  std::optional<std::string> imageFileName;  // "<UPPER-CASE UUID>.png" for an image
  std::optional<std::string> imageHash;      // SHA-256 of the PNG bytes, lower-case hex
  TimePoint createdAt = 0;                   // captured, or last moved to the front

  bool isImage() const { return imageFileName.has_value(); }
  // A text holding a line feed or a carriage return.
  bool isMultiline() const;
  // One line to show: CR LF, then LF, then tab become spaces, then white space (not
  // line breaks) is trimmed; a lone CR stays. Images show "Image" unless named.
  std::string preview() const;
  // The preview's start, for a row that shows one line whatever the text's length: at
  // most maxBytes of it, whole characters, followed by "…" when it goes on. Reads only
  // the start of the text (past any white space it begins with).
  std::string previewStart(std::size_t maxBytes) const;
  // The preview as a search compares it: lower-cased, NFC. Safe from any thread.
  std::string searchText() const;

  friend bool operator==(const ClipboardEntry&, const ClipboardEntry&) = default;
};

// The only image file names the history uses: a UUID (either case) and ".png", never a
// path.
bool isImageFileName(std::string_view name);
std::string imageFileName(const platform::Uuid& id);

}  // namespace orlune::clipboard

template <>
struct std::hash<orlune::clipboard::ClipboardEntry> {
  std::size_t operator()(const orlune::clipboard::ClipboardEntry& e) const noexcept;
};
