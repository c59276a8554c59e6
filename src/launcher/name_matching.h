#pragma once
// Scoring a display name against the typed query, character by character (extended
// grapheme clusters, canonical equivalence), on forms prepared once per text so that
// re-ranking on every keystroke allocates nothing per candidate.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/text_clusters.h"

namespace orlune::launcher {

// A lower-cased name ready for scoring: its characters, where its words start, its
// initials, and the same without full stops for the retry.
class PreparedName {
 public:
  PreparedName() = default;
  // The text as given; the caller lower-cases it first where scoring asks for it.
  explicit PreparedName(std::string_view text, bool lowercase = false);

  const platform::text::ClusteredText& text() const { return text_; }
  bool hasFullStop() const { return hasFullStop_; }

 private:
  friend std::optional<int> scoreExactCharacters(const PreparedName&, const PreparedName&);
  friend std::optional<int> scoreName(const PreparedName&, const PreparedName&);
  friend bool isSubsequence(const platform::text::ClusteredText&,
                            const platform::text::ClusteredText&);

  void prepareWords();

  platform::text::ClusteredText text_;
  // Scalar offsets where each word starts and ends.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> words_;
  platform::text::ClusteredText initials_;
  bool hasFullStop_ = false;
  // Present when the text holds a full stop: the text without any.
  std::shared_ptr<const PreparedName> withoutFullStops_;
};

// The score table: equal, prefix, word prefix, initials, contained, subsequence.
std::optional<int> scoreExactCharacters(const PreparedName& name, const PreparedName& query);
// The same, retried without full stops when neither matched as typed.
std::optional<int> scoreName(const PreparedName& name, const PreparedName& query);
bool isSubsequence(const platform::text::ClusteredText& needle,
                   const platform::text::ClusteredText& haystack);

}  // namespace orlune::launcher
