// The settings backup reader: whatever a file holds, reading it gives settings and
// snippets or a reported error, and every snippet it accepts writes back to a backup
// that reads as the same snippet.

#include "settings/settings_backup.h"
#include "support/fuzz_support.h"

using namespace orlune;
namespace backup = settings::SettingsBackup;

namespace {

std::optional<std::vector<snippets::TextSnippet>> readSnippets(std::string_view text) {
  try {
    auto parsed = backup::parse(text);
    std::vector<snippets::TextSnippet> out;
    for (const auto& table : parsed.snippets) out.push_back(backup::snippet(table));
    return out;
  } catch (const backup::Error&) {
    return std::nullopt;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::desktop();
  auto snippets = readSnippets(fuzz::textOf(data, size));
  if (!snippets) return 0;
  std::string written = backup::toml(*snippets);
  auto again = readSnippets(written);
  fuzz::require(again.has_value(), "a written backup reads again");
  fuzz::require(again->size() == snippets->size(), "a backup reads back every snippet");
  fuzz::require(backup::toml(*again) == written, "writing the same snippets gives the same file");
  return 0;
}
