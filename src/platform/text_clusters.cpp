/*
 * Prepares text for character-by-character matching. A ClusteredText can lower-case the text with
 * the root-locale mapping, composes it to NFC and splits it into scalars. It then flags each
 * scalar offset where an extended grapheme cluster starts, using a character break iterator kept
 * per thread. Pure ASCII skips ICU entirely, and only CR LF pairs join into one character there.
 * trimmedSpacesAndTabs works on scalars. caseInsensitiveSortKey keeps one secondary-strength
 * collator per locale, guarded by a mutex.
 */
#include "platform/text_clusters.h"

#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <map>
#include <memory>
#include <mutex>

#include "platform/text.h"

namespace orlune::platform::text {
namespace {

bool isAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

// Made with the root locale once on each thread and reused by every ClusteredText built on that
// thread; setText replaces the text each time.
icu::BreakIterator& characterBreaks() {
  // Costly to make and not shareable between threads.
  thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    return std::unique_ptr<icu::BreakIterator>(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  }();
  return *iterator;
}

}  // namespace

ClusteredText::ClusteredText(std::string_view utf8, bool lowercase) {
  if (isAscii(utf8)) {
    // Plain ASCII is already composed; only CR LF joins two scalars into one character.
    scalars_.reserve(utf8.size());
    for (char c : utf8) {
      char32_t scalar = static_cast<unsigned char>(c);
      if (lowercase && scalar >= 'A' && scalar <= 'Z') scalar += 'a' - 'A';
      scalars_.push_back(scalar);
    }
    clusterCount_ = scalars_.size();
    // Only when a CR LF exists is simple_ cleared and a flag vector built. For "a\r\nb" there are
    // four scalars and three characters: the flag at offset 2 (the LF) is cleared, so
    // clusterEnd(1) returns 3.
    if (utf8.find("\r\n") != std::string_view::npos) {
      simple_ = false;
      boundary_.assign(scalars_.size(), 1);
      for (std::size_t i = 1; i < scalars_.size(); ++i) {
        if (scalars_[i - 1] == U'\r' && scalars_[i] == U'\n') {
          boundary_[i] = 0;
          --clusterCount_;
        }
      }
    }
    return;
  }

  icu::UnicodeString u = icu::UnicodeString::fromUTF8(
      icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  // Lower-casing comes before composition, so the stored scalars are the NFC of the lower-cased
  // text; if normalisation fails, the uncomposed text is used.
  if (lowercase) u.toLower(icu::Locale::getRoot());
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_SUCCESS(status)) {
    icu::UnicodeString composed = nfc->normalize(u, status);
    if (U_SUCCESS(status)) u = composed;
  }

  // Scalar offsets of the UTF-16 units where a scalar starts.
  std::vector<std::size_t> scalarAt(static_cast<std::size_t>(u.length()) + 1, 0);
  scalars_.reserve(static_cast<std::size_t>(u.length()));
  for (int32_t i = 0; i < u.length();) {
    UChar32 c = u.char32At(i);
    scalarAt[static_cast<std::size_t>(i)] = scalars_.size();
    scalars_.push_back(static_cast<char32_t>(c));
    i += U16_LENGTH(c);
  }
  scalarAt[static_cast<std::size_t>(u.length())] = scalars_.size();

  simple_ = false;
  boundary_.assign(scalars_.size(), 0);
  icu::BreakIterator& breaks = characterBreaks();
  breaks.setText(u);
  // first() yields 0, and the last break equals the length, which the offset check skips, so
  // clusterCount_ counts cluster starts; empty text gives zero.
  for (int32_t at = breaks.first(); at != icu::BreakIterator::DONE; at = breaks.next()) {
    std::size_t offset = scalarAt[static_cast<std::size_t>(at)];
    if (offset < scalars_.size()) {
      boundary_[offset] = 1;
      ++clusterCount_;
    }
  }
}

// Scans forward to the next flagged offset; the end of the text counts as a boundary.
std::size_t ClusteredText::clusterEnd(std::size_t offset) const {
  std::size_t end = offset + 1;
  while (end < scalars_.size() && !isBoundary(end)) ++end;
  return end;
}

std::string trimmedSpacesAndTabs(std::string_view utf8) {
  std::u32string scalars = toUtf32(utf8);
  auto isSpace = [](char32_t c) {
    return c == U'\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
  };
  std::size_t begin = 0;
  std::size_t end = scalars.size();
  while (begin < end && isSpace(scalars[begin])) ++begin;
  while (end > begin && isSpace(scalars[end - 1])) --end;
  // With nothing trimmed, the input is returned sanitised rather than re-encoded from scalars.
  if (begin == 0 && end == scalars.size()) return sanitizedUtf8(utf8);
  return toUtf8(std::u32string_view(scalars).substr(begin, end - begin));
}

std::string caseInsensitiveSortKey(std::string_view utf8) {
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<icu::Collator>> collators;
  std::lock_guard lock(mutex);
  std::string locale = currentLocale();
  // Keyed by the locale at call time, so a locale change creates and caches another collator;
  // earlier ones stay.
  auto& collator = collators[locale];
  if (!collator) {
    UErrorCode status = U_ZERO_ERROR;
    collator.reset(icu::Collator::createInstance(icu::Locale(locale.c_str()), status));
    if (U_FAILURE(status) || !collator) {
      status = U_ZERO_ERROR;
      collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    }
    // If even the root collator fails, the entry stays null and creation is retried next call;
    // meanwhile the raw bytes serve as the key.
    if (!collator) return std::string(utf8);
    // Secondary strength: case is ignored, diacritics are not.
    collator->setStrength(icu::Collator::SECONDARY);
  }
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(
      icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  std::string key(64, '\0');
  int32_t length = collator->getSortKey(u, reinterpret_cast<uint8_t*>(key.data()),
                                        static_cast<int32_t>(key.size()));
  // A key longer than the 64-byte buffer reports its full length, and a second call fills a buffer
  // of exactly that size.
  if (length > static_cast<int32_t>(key.size())) {
    key.resize(static_cast<std::size_t>(length));
    length = collator->getSortKey(u, reinterpret_cast<uint8_t*>(key.data()), length);
  }
  // The key ends with a zero byte, which adds nothing to the order.
  key.resize(static_cast<std::size_t>(length > 0 ? length - 1 : 0));
  return key;
}

}  // namespace orlune::platform::text
