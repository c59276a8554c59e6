#pragma once
// Unicode text services (ICU): grapheme clusters, canonical equivalence, locale-free
// lower-casing, white space, and locale-aware comparison. All strings are UTF-8.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orlune::platform::text {

// The locale used for comparisons and folding, for the whole program. Until set it is
// the environment's (LC_ALL, LC_COLLATE, LANG; "en_US" when none or "C"/"POSIX").
// Tests pin it. Safe from any thread.
void setCurrentLocale(std::string localeID);
std::string currentLocale();

// Invalid UTF-8 sequences become U+FFFD, so later encoders never fail.
std::string sanitizedUtf8(std::string_view s);
bool isValidUtf8(std::string_view s);

std::string nfc(std::string_view s);
bool canonicallyEqual(std::string_view a, std::string_view b);

std::vector<std::string> graphemes(std::string_view s);
std::size_t graphemeCount(std::string_view s);

// The Unicode default (locale-independent) lower-case mapping.
std::string lowercased(std::string_view s);
std::string uppercased(std::string_view s);

// Unicode White_Space, line and paragraph separators and the line breaks 0A-0D, 85.
bool isWhitespaceOrNewline(char32_t c);
// Letters, marks and numbers (general categories L, M, N).
bool isAlphanumeric(char32_t c);
// The Alphabetic property.
bool isAlphabetic(char32_t c);
// A character with any numeric type (decimal, digit or numeric).
bool hasNumericType(char32_t c);
// Trims white space and line breaks from both ends.
std::string trimmed(std::string_view s);
// Space separators (Zs) and the tab: white space that is not a line break.
bool isWhitespace(char32_t c);
// Trims white space but not line breaks from both ends.
std::string trimmedWhitespace(std::string_view s);

// Case-insensitive comparison in the current locale (case ignored, diacritics not):
// <0, 0, >0.
int localizedCaseInsensitiveCompare(std::string_view a, std::string_view b);
// Folded without regard to case and diacritics (case folded in the current locale,
// then non-spacing marks removed after canonical decomposition), for equality in the
// current locale; the result is NFC.
std::string foldedCaseAndDiacritics(std::string_view s);

// Conversions replace invalid sequences and lone surrogates with U+FFFD.
std::u32string toUtf32(std::string_view s);
std::string toUtf8(std::u32string_view s);
std::string toUtf8(std::u16string_view s);
std::u16string toUtf16(std::string_view s);

}  // namespace orlune::platform::text
