#pragma once
// Text prepared for comparing user-perceived characters: the scalars of the composed
// (NFC) form with the extended grapheme cluster boundaries marked, so that equality
// of characters under canonical equivalence becomes a comparison of scalar runs.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orlune::platform::text {

class ClusteredText {
 public:
  ClusteredText() = default;
  // Lower-cases first (the locale-independent mapping) when asked.
  explicit ClusteredText(std::string_view utf8, bool lowercase = false);

  const std::u32string& scalars() const { return scalars_; }
  std::size_t size() const { return scalars_.size(); }
  bool empty() const { return scalars_.empty(); }
  std::size_t clusterCount() const { return clusterCount_; }

  // Whether a character starts (or the text ends) at this scalar offset.
  bool isBoundary(std::size_t offset) const {
    if (offset >= scalars_.size()) return offset == scalars_.size();
    return simple_ || boundary_[offset] != 0;
  }
  // The scalar offset just past the character that starts at offset.
  std::size_t clusterEnd(std::size_t offset) const;

  // The characters from offset on equal those of other at its start, character for
  // character.
  bool hasAt(std::size_t offset, std::u32string_view other) const {
    return scalars_.size() - offset >= other.size() &&
           std::u32string_view(scalars_).substr(offset, other.size()) == other &&
           isBoundary(offset + other.size());
  }

 private:
  std::u32string scalars_;
  // One flag per scalar offset; empty when every scalar is a character of its own.
  std::vector<std::uint8_t> boundary_;
  std::size_t clusterCount_ = 0;
  bool simple_ = true;
};

// Trims space separators (general category Zs) and tabs from both ends; line breaks
// stay.
std::string trimmedSpacesAndTabs(std::string_view utf8);

// A key whose byte order is the current locale's case-insensitive order of the text
// (the order of localizedCaseInsensitiveCompare).
std::string caseInsensitiveSortKey(std::string_view utf8);

}  // namespace orlune::platform::text
