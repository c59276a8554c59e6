/*
 * Scores a display name against a typed query by a fixed ladder of tiers, always on whole
 * characters (clusters), so a match never ends inside one. A PreparedName is built once per text.
 * Its constructor records the spans of its words and their joined initials. When the text holds a
 * full stop, it also builds a second PreparedName with every full stop removed.
 * scoreExactCharacters tries the tiers from best to worst and returns the first that holds;
 * scoreName falls back to the stripped forms only when that finds nothing.
 */
#include "launcher/name_matching.h"

#include "platform/text.h"

namespace orlune::launcher {
namespace text = platform::text;

namespace {

// A character starts or continues a word when its first scalar is alphabetic or numeric; spaces
// and punctuation only separate words.
bool isWordCharacter(char32_t firstScalar) {
  return text::isAlphabetic(firstScalar) || text::hasNumericType(firstScalar);
}

// The characters of part, taken from offset on in whole, end at a character boundary
// of t no later than end.
bool hasWithin(const text::ClusteredText& t, std::size_t offset, std::size_t end,
               std::u32string_view part) {
  // The length test keeps the compared range inside the word. The boundary test turns down a match
  // that stops before a combining mark still belonging to the word's character.
  return part.size() <= end - offset &&
         std::u32string_view(t.scalars()).substr(offset, part.size()) == part &&
         t.isBoundary(offset + part.size());
}

}  // namespace

PreparedName::PreparedName(std::string_view utf8, bool lowercase) : text_(utf8, lowercase) {
  prepareWords();
  for (char32_t c : text_.scalars()) {
    if (c == U'.') {
      hasFullStop_ = true;
      break;
    }
  }
  // The copy is made without the lowercase flag because text_ already holds the converted scalars;
  // having no full stop, the copy makes no copy of its own.
  if (hasFullStop_) {
    std::u32string kept;
    for (char32_t c : text_.scalars())
      if (c != U'.') kept.push_back(c);
    withoutFullStops_ = std::make_shared<const PreparedName>(text::toUtf8(kept));
  }
}

void PreparedName::prepareWords() {
  const auto& scalars = text_.scalars();
  std::u32string initials;
  bool inWord = false;
  // Walks cluster by cluster: a word cluster after a non-word one opens a span and adds its whole
  // cluster to the initials, a following one stretches the span. Example: "visual studio" gives
  // spans (0,6) and (7,13) and initials "vs".
  for (std::size_t at = 0; at < scalars.size();) {
    std::size_t end = text_.clusterEnd(at);
    bool wordCharacter = isWordCharacter(scalars[at]);
    if (wordCharacter && !inWord) {
      words_.emplace_back(static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(end));
      initials.append(scalars, at, end - at);
    } else if (wordCharacter) {
      words_.back().second = static_cast<std::uint32_t>(end);
    }
    inWord = wordCharacter;
    at = end;
  }
  // Joined initials are segmented anew, as a string of them would be.
  initials_ = text::ClusteredText(text::toUtf8(initials));
}

// Greedy: each needle character takes the earliest boundary-aligned occurrence after the previous
// one, which is enough to decide whether any ordering exists.
bool isSubsequence(const text::ClusteredText& needle, const text::ClusteredText& haystack) {
  std::u32string_view hay(haystack.scalars());
  std::u32string_view need(needle.scalars());
  std::size_t from = 0;
  for (std::size_t at = 0; at < need.size();) {
    std::size_t end = needle.clusterEnd(at);
    std::u32string_view character = need.substr(at, end - at);
    std::size_t found = hay.find(character, from);
    while (found != std::u32string_view::npos &&
           !(haystack.isBoundary(found) && haystack.isBoundary(found + character.size())))
      found = hay.find(character, found + 1);
    if (found == std::u32string_view::npos) return false;
    from = found + character.size();
    at = end;
  }
  return true;
}

std::optional<int> scoreExactCharacters(const PreparedName& name, const PreparedName& query) {
  const text::ClusteredText& n = name.text_;
  const text::ClusteredText& q = query.text_;
  // An empty query matches no name rather than every name.
  if (q.empty()) return std::nullopt;
  std::u32string_view qs(q.scalars());
  std::u32string_view ns(n.scalars());
  if (ns == qs) return 1000;
  // Shorter names win among prefixes: "saf" against "safari" gives 800 - (6 - 3) = 797.
  if (n.hasAt(0, qs))
    return 800 - (static_cast<int>(n.clusterCount()) - static_cast<int>(q.clusterCount()));
  for (const auto& [start, end] : name.words_)
    if (hasWithin(n, start, end, qs)) return 600;
  // Initials count only as a prefix: "vs" scores 500 against "visual studio code", "sc" does not
  // here.
  if (name.initials_.hasAt(0, qs)) return 500;
  for (std::size_t at = ns.find(qs); at != std::u32string_view::npos; at = ns.find(qs, at + 1))
    if (n.isBoundary(at) && n.isBoundary(at + qs.size())) return 300;
  if (isSubsequence(q, n)) return 100;
  return std::nullopt;
}

std::optional<int> scoreName(const PreparedName& name, const PreparedName& query) {
  if (auto score = scoreExactCharacters(name, query)) return score;
  // Example: query "ab" against "a.b" fails every tier, then its stripped form "ab" equals the
  // query and scores 1000.
  if (!name.hasFullStop_ && !query.hasFullStop_) return std::nullopt;
  const PreparedName& n = name.hasFullStop_ ? *name.withoutFullStops_ : name;
  const PreparedName& q = query.hasFullStop_ ? *query.withoutFullStops_ : query;
  return scoreExactCharacters(n, q);
}

}  // namespace orlune::launcher
