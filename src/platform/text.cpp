/*
 * Unicode text helpers built on ICU, working on UTF-8 strings. They validate and repair input,
 * convert among UTF-8, UTF-16 and UTF-32, and normalise to NFC. They also split graphemes, trim,
 * classify characters, and compare or fold case with regard to the locale. Text crosses into ICU
 * as UnicodeString through unicode and comes back through utf8. The current locale is read once
 * from the environment unless setCurrentLocale sets it. It sits behind a mutex and drives the
 * collator choice and Turkic case folding.
 */
#include "platform/text.h"

#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace orlune::platform::text {
namespace {

// The first non-empty of LC_ALL, LC_COLLATE and LANG wins, stripped of encoding and modifier. "C",
// "POSIX" or an empty stem stops the search rather than trying later variables. So LC_COLLATE "C"
// with LANG "fr_FR.UTF-8" still gives "en_US".
std::string localeFromEnvironment() {
  for (const char* name : {"LC_ALL", "LC_COLLATE", "LANG"}) {
    const char* value = std::getenv(name);
    if (!value || !*value) continue;
    std::string id(value);
    // "de_DE.UTF-8@euro" -> "de_DE"
    id = id.substr(0, id.find_first_of(".@"));
    if (id.empty() || id == "C" || id == "POSIX") break;
    return id;
  }
  return "en_US";
}

std::mutex localeMutex;
// Set on the first currentLocale call, so later environment changes are not seen.
std::optional<std::string> chosenLocale;

icu::UnicodeString unicode(std::string_view s) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

std::string utf8(const icu::UnicodeString& u) {
  std::string out;
  u.toUTF8String(out);
  return out;
}

const icu::Normalizer2& nfcNormalizer() {
  UErrorCode status = U_ZERO_ERROR;
  return *icu::Normalizer2::getNFCInstance(status);
}

// Collators are built once per locale and shared; their const operations are safe from
// any thread.
const icu::Collator* caseInsensitiveCollator(const std::string& locale) {
  // One collator per locale string, created under the lock and never evicted. A failed locale
  // falls back to the root collator. If that fails too the slot stays null and the next call tries
  // again. Secondary strength ignores case but keeps accents, so "a" equals "A" but not "á".
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<icu::Collator>> cache;
  std::lock_guard lock(mutex);
  auto& slot = cache[locale];
  if (!slot) {
    UErrorCode status = U_ZERO_ERROR;
    slot.reset(icu::Collator::createInstance(icu::Locale(locale.c_str()), status));
    if (U_FAILURE(status) || !slot) {
      status = U_ZERO_ERROR;
      slot.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    }
    if (slot) slot->setStrength(icu::Collator::SECONDARY);
  }
  return slot.get();
}

// The language part only, so "tr_TR" and "az" both count.
bool usesTurkicCasing(const std::string& locale) {
  std::string language = icu::Locale(locale.c_str()).getLanguage();
  return language == "tr" || language == "az";
}

}  // namespace

// Later calls use this instead of the environment; collators stay cached per locale.
void setCurrentLocale(std::string localeID) {
  std::lock_guard lock(localeMutex);
  chosenLocale = std::move(localeID);
}

std::string currentLocale() {
  std::lock_guard lock(localeMutex);
  if (!chosenLocale) chosenLocale = localeFromEnvironment();
  return *chosenLocale;
}

// Valid input is copied as is. Otherwise valid sequences are copied and each ill-formed sequence
// is replaced with the three replacement bytes. The loop always ends because each decoding step
// advances at least one byte.
std::string sanitizedUtf8(std::string_view s) {
  if (isValidUtf8(s)) return std::string(s);
  std::string out;
  out.reserve(s.size() + 8);
  int32_t i = 0;
  const auto length = static_cast<int32_t>(s.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
  while (i < length) {
    int32_t start = i;
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(s.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
  }
  return out;
}

// An empty string is valid.
bool isValidUtf8(std::string_view s) {
  int32_t i = 0;
  const auto length = static_cast<int32_t>(s.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
  while (i < length) {
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) return false;
  }
  return true;
}

std::string nfc(std::string_view s) {
  UErrorCode status = U_ZERO_ERROR;
  auto out = nfcNormalizer().normalize(unicode(s), status);
  // If normalisation fails, the repaired input is returned unnormalised.
  return U_SUCCESS(status) ? utf8(out) : sanitizedUtf8(s);
}

// A precomposed "é" and "e" followed by a combining acute are equal.
bool canonicallyEqual(std::string_view a, std::string_view b) {
  return nfc(a) == nfc(b);
}

std::vector<std::string> graphemes(std::string_view s) {
  // Break iterators are costly to make and not shareable between threads.
  thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    return std::unique_ptr<icu::BreakIterator>(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  }();
  std::vector<std::string> out;
  icu::UnicodeString u = unicode(s);
  if (u.isEmpty()) return out;
  iterator->setText(u);
  int32_t start = iterator->first();
  // Each piece runs from one boundary to the next, so "e", a combining accent and "x" give two
  // pieces; empty input gives none.
  for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE;
       start = end, end = iterator->next()) {
    out.push_back(utf8(icu::UnicodeString(u, start, end - start)));
  }
  return out;
}

// Builds every piece only to count them.
std::size_t graphemeCount(std::string_view s) {
  return graphemes(s).size();
}

std::string lowercased(std::string_view s) {
  return utf8(unicode(s).toLower(icu::Locale::getRoot()));
}

std::string uppercased(std::string_view s) {
  return utf8(unicode(s).toUpper(icu::Locale::getRoot()));
}

// Adds the ASCII line controls 0x0A to 0x0D, NEL, and the space, line and paragraph separator
// categories to ICU's White_Space.
bool isWhitespaceOrNewline(char32_t c) {
  auto cp = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(cp, UCHAR_WHITE_SPACE)) return true;
  if ((c >= 0x0A && c <= 0x0D) || c == 0x85) return true;
  return (U_GET_GC_MASK(cp) & (U_GC_ZS_MASK | U_GC_ZL_MASK | U_GC_ZP_MASK)) != 0;
}

// Letters, marks and numbers, so combining marks count as alphanumeric.
bool isAlphanumeric(char32_t c) {
  return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

bool isAlphabetic(char32_t c) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

bool hasNumericType(char32_t c) {
  return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

namespace {

// Trims the front, then the back, stopping at an ill-formed sequence, which is kept. The back scan
// never passes begin, so an input made only of trimmed characters gives empty.
template <class Predicate>
std::string trimmedBy(std::string_view s, Predicate trims) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
  const auto length = static_cast<int32_t>(s.size());
  int32_t begin = 0;
  while (begin < length) {
    int32_t next = begin;
    UChar32 c;
    U8_NEXT(bytes, next, length, c);
    if (c < 0 || !trims(static_cast<char32_t>(c))) break;
    begin = next;
  }
  int32_t end = length;
  while (end > begin) {
    int32_t previous = end;
    UChar32 c;
    U8_PREV(bytes, begin, previous, c);
    if (c < 0 || !trims(static_cast<char32_t>(c))) break;
    end = previous;
  }
  return std::string(
      s.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin)));
}

}  // namespace

// Only tab and space separators; newlines are kept, unlike isWhitespaceOrNewline.
bool isWhitespace(char32_t c) {
  return c == U'\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

std::string trimmed(std::string_view s) {
  return trimmedBy(s, isWhitespaceOrNewline);
}

std::string trimmedWhitespace(std::string_view s) {
  return trimmedBy(s, isWhitespace);
}

int localizedCaseInsensitiveCompare(std::string_view a, std::string_view b) {
  const icu::Collator* collator = caseInsensitiveCollator(currentLocale());
  // Without a collator, the result is a plain byte comparison mapped to -1, 0 or 1.
  if (!collator) return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
  UErrorCode status = U_ZERO_ERROR;
  UCollationResult r = collator->compare(unicode(a), unicode(b), status);
  return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

// Decomposes the folded text, drops non-spacing marks and recomposes it, so "Éclair" becomes
// "eclair". If decomposition fails, the repaired input is returned unfolded.
std::string foldedCaseAndDiacritics(std::string_view s) {
  // Case first: the Turkish capital dotted I folds to i only while its dot is there.
  icu::UnicodeString folded = unicode(s);
  folded.foldCase(usesTurkicCasing(currentLocale()) ? U_FOLD_CASE_EXCLUDE_SPECIAL_I
                                                    : U_FOLD_CASE_DEFAULT);
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  icu::UnicodeString decomposed = nfd->normalize(folded, status);
  if (U_FAILURE(status)) return sanitizedUtf8(s);
  icu::UnicodeString kept;
  for (int32_t i = 0; i < decomposed.length();) {
    UChar32 c = decomposed.char32At(i);
    if (u_charType(c) != U_NON_SPACING_MARK) kept.append(c);
    i += U16_LENGTH(c);
  }
  return utf8(nfcNormalizer().normalize(kept, status));
}

// One code point per element; each ill-formed sequence becomes U+FFFD. The byte count is an upper
// bound for the reserve.
std::u32string toUtf32(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
  const auto length = static_cast<int32_t>(s.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    out.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
  }
  return out;
}

// Code points above 0xFFFF become surrogate pairs, so U+1F600 takes two units.
std::u16string toUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (char32_t c : toUtf32(s)) {
    if (c >= 0x10000) {
      out.push_back(static_cast<char16_t>(U16_LEAD(c)));
      out.push_back(static_cast<char16_t>(U16_TRAIL(c)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

std::string toUtf8(std::u32string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t c : s) {
    // Values beyond U+10FFFF and lone surrogates are replaced before encoding.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    uint8_t buf[4];
    int32_t n = 0;
    U8_APPEND_UNSAFE(buf, n, static_cast<UChar32>(c));  // c is a valid scalar here
    out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
  }
  return out;
}

std::string toUtf8(std::u16string_view s) {
  // UnicodeString replaces unpaired surrogates on conversion.
  return utf8(icu::UnicodeString(s.data(), static_cast<int32_t>(s.size())));
}

}  // namespace orlune::platform::text
