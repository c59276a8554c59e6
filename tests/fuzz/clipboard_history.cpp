// The clipboard history file: what reads writes back to a file that reads as the same
// entries, writing them again gives the same bytes, and no image file name read can
// reach outside the images folder.

#include "clipboard/clipboard_history_file.h"
#include "support/fuzz_support.h"

using namespace orlune;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto records =
      clipboard::decodeHistory(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!records) return 0;
  std::vector<clipboard::ClipboardEntry> entries;
  for (const auto& record : *records) {
    const auto& e = record.entry;
    if (e.imageFileName)
      fuzz::require(clipboard::isImageFileName(*e.imageFileName), "image names are plain");
    // What the launcher reads of every entry.
    (void)e.preview();
    (void)e.isMultiline();
    entries.push_back(e);
  }
  std::string written = clipboard::encodeHistory(entries);
  auto again = clipboard::decodeHistory(written);
  fuzz::require(again.has_value(), "a written history reads again");
  fuzz::require(again->size() == entries.size(), "every entry reads again");
  for (std::size_t i = 0; i < entries.size(); ++i) {
    fuzz::require((*again)[i].entry == entries[i], "an entry reads back the same");
    fuzz::require(!(*again)[i].imagePNGData, "nothing is written inline");
  }
  fuzz::require(clipboard::encodeHistory(entries) == written, "writing a history is stable");
  return 0;
}
