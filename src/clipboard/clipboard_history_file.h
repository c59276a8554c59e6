#pragma once
// The history file: a JSON array of records, newest first. Older files kept images
// inline as Base64 PNG bytes ("imagePNGData"); the reader still takes them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clipboard/clipboard_entry.h"
#include "platform/value.h"

namespace orlune::clipboard {

struct StoredEntry {
  // For an inline image, the file name and hash of the record are not used: the
  // entry has neither until the bytes are written out.
  ClipboardEntry entry;
  std::optional<platform::Data> imagePNGData;

  friend bool operator==(const StoredEntry&, const StoredEntry&) = default;
};

// Absent unless the bytes are a JSON array whose every record decodes: "id" (a UUID),
// "content" (text) and "createdAt" (a finite number) present; "imageFileName" (a
// plain "<UUID>.png" name), "imageHash" and "imagePNGData" (Base64) optional.
std::optional<std::vector<StoredEntry>> decodeHistory(std::string_view bytes);

// The current form, keys in the order id, content, imageFileName, imageHash, createdAt.
std::string encodeHistory(const std::vector<ClipboardEntry>& entries);

}  // namespace orlune::clipboard
