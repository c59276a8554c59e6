/*
 * Checks the Unicode text helpers: UTF-8 validation and repair, normalisation, grapheme splitting,
 * case mapping and folding, character classes, trimming, and locale-aware comparison and sort
 * keys. TextTest sets the shared current locale to en_US for each test and restores the previous
 * one afterwards, so tests that pick tr_TR, sv_SE or de_DE leave no trace. The Turkic folding test
 * reads the system's CaseFolding.txt and checks foldedCaseAndDiacritics against it in two locales.
 * One test calls the helpers from eight threads at once.
 */
#include "platform/text.h"
#include "platform/text_clusters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

using namespace orlune::platform;

namespace {

class TextTest : public ::testing::Test {
 protected:
  // The current locale is process-wide state. Saving it in the constructor and restoring it in the
  // destructor keeps each test's setCurrentLocale calls from reaching later tests.
  TextTest() : saved_(text::currentLocale()) { text::setCurrentLocale("en_US"); }
  ~TextTest() override { text::setCurrentLocale(saved_); }

 private:
  std::string saved_;
};

const std::string eAcuteComposed = "\xC3\xA9";     // é
const std::string eAcuteDecomposed = "e\xCC\x81";  // e + combining acute

}  // namespace

TEST_F(TextTest, Utf8SanitisingReplacesEachInvalidSequence) {
  // Each replaced unit becomes one U+FFFD, written EF BF BD. A stray byte gives one and a
  // truncated lead gives one. The overlong pair and the encoded surrogate give one per byte, two
  // and three.
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"\xC3", "\xEF\xBF\xBD"},                                  // truncated sequence
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong slash
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // encoded surrogate
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},                  // emoji stays
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(text::sanitizedUtf8(in), out);
    // Input counts as valid exactly when sanitising leaves it unchanged, and sanitised output is
    // always valid.
    EXPECT_EQ(text::isValidUtf8(in), in == out);
    EXPECT_TRUE(text::isValidUtf8(text::sanitizedUtf8(in)));
  }
}

TEST_F(TextTest, CanonicalEquivalence) {
  // nfc merges the base e and the combining acute into the single precomposed character.
  // canonicallyEqual treats both spellings as equal, but not an e with no accent.
  EXPECT_EQ(text::nfc(eAcuteDecomposed), eAcuteComposed);
  EXPECT_TRUE(text::canonicallyEqual("caf" + eAcuteDecomposed, "caf" + eAcuteComposed));
  EXPECT_FALSE(text::canonicallyEqual("cafe", "caf" + eAcuteComposed));
  // Compatibility forms are not canonical: the "fi" ligature stays.
  EXPECT_FALSE(text::canonicallyEqual("\xEF\xAC\x81", "fi"));
}

TEST_F(TextTest, GraphemeClusters) {
  const std::string family =
      "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
  const std::string flag = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";  // regional indicators D E
  // A combining mark stays with its base, the family sequence stays one cluster, the two regional
  // indicators make one flag, and CR LF counts as one.
  EXPECT_EQ(text::graphemes("a" + eAcuteDecomposed + family + flag + "\r\n"),
            (std::vector<std::string>{"a", eAcuteDecomposed, family, flag, "\r\n"}));
  // An empty string has no clusters.
  EXPECT_EQ(text::graphemeCount(""), 0u);
  EXPECT_EQ(text::graphemeCount("\xEA\xB0\x80\xE1\x84\x80"), 2u);  // syllable, lone jamo
}

TEST_F(TextTest, LowerCasingIgnoresTheLocale) {
  // The Turkish locale is set only to show that lowercased and uppercased ignore it. The sigma at
  // the end of the word takes its final form, and uppercasing ß grows the string to SS.
  text::setCurrentLocale("tr_TR");
  EXPECT_EQ(text::lowercased("TITLE"), "title");  // not the dotless i of Turkish
  EXPECT_EQ(text::lowercased("\xCE\x9F\xCE\xA3"), "\xCE\xBF\xCF\x82");  // final sigma
  EXPECT_EQ(text::lowercased("STRASSE \xC3\x84"), "strasse \xC3\xA4");
  EXPECT_EQ(text::uppercased("stra\xC3\x9F"
                             "e"),
            "STRASSE");
}

TEST_F(TextTest, CharacterClasses) {
  // Whitespace includes the next-line, no-break, line and paragraph separators and the wide and
  // narrow spaces. Zero-width space, the byte-order mark, underscore and NUL are not whitespace.
  for (char32_t c : {U' ', U'\t', U'\n', U'\r', U'\v', U'\f', U'\u0085', U'\u00A0', U'\u2028',
                     U'\u2029', U'\u3000', U'\u202F', U'\u2003'}) {
    EXPECT_TRUE(text::isWhitespaceOrNewline(c)) << static_cast<unsigned>(c);
  }
  for (char32_t c : {U'a', U'\u200B', U'\uFEFF', U'_', U'\0'}) {
    EXPECT_FALSE(text::isWhitespaceOrNewline(c)) << static_cast<unsigned>(c);
  }
  // Alphanumeric takes letters, digits from other scripts, a combining acute and the fraction one
  // half; punctuation, symbols and emoji are not alphanumeric.
  for (char32_t c : {U'a', U'Z', U'7', U'\u00E9', U'\u0301', U'\u0663', U'\u00BD', U'\u4E2D'}) {
    EXPECT_TRUE(text::isAlphanumeric(c)) << static_cast<unsigned>(c);
  }
  for (char32_t c : {U'-', U'_', U' ', U'!', U'\U0001F600', U'$'}) {
    EXPECT_FALSE(text::isAlphanumeric(c)) << static_cast<unsigned>(c);
  }
  // isAlphabetic excludes digits, while hasNumericType covers digits and fractions but not
  // letters.
  EXPECT_TRUE(text::isAlphabetic(U'\u00E9'));
  EXPECT_FALSE(text::isAlphabetic(U'7'));
  EXPECT_TRUE(text::hasNumericType(U'7'));
  EXPECT_TRUE(text::hasNumericType(U'\u00BD'));  // vulgar fraction one half
  EXPECT_FALSE(text::hasNumericType(U'x'));
}

// trimmed removes spaces and line breaks of any kind from both ends. It keeps the zero-width space
// and leaves an invalid byte as it is rather than repairing it.
TEST_F(TextTest, TrimmingRemovesWhitespaceAndLineBreaksAtBothEnds) {
  const std::pair<std::string, std::string> cases[] = {
      {"  a b \n", "a b"},
      {"\xC2\xA0\xE3\x80\x80x\xE2\x80\xA8", "x"},  // no-break space, ideographic space, line sep
      {" \t\r\n ", ""},
      {"", ""},
      {"\xE2\x80\x8Bx\xE2\x80\x8B", "\xE2\x80\x8Bx\xE2\x80\x8B"},  // zero-width space is kept
      {" \xFF ", "\xFF"},                                          // invalid bytes kept as found
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(text::trimmed(in), out);
}

// trimmedWhitespace stops at the first line break, so " \n " keeps its newline, and the line
// separator counts as a break too.
TEST_F(TextTest, TrimmingWhitespaceKeepsLineBreaks) {
  const std::pair<std::string, std::string> cases[] = {
      {" \ta b\t ", "a b"},
      {"\xC2\xA0\xE3\x80\x80x\xE3\x80\x80", "x"},  // no-break and ideographic spaces
      {"\r\n x \n", "\r\n x \n"},
      {" \n ", "\n"},
      {"\xE2\x80\xA8x", "\xE2\x80\xA8x"},  // the line separator is a line break
      {"   ", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(text::trimmedWhitespace(in), out);
}

TEST_F(TextTest, CaseInsensitiveCompareKeepsDiacritics) {
  // Case is ignored but accents are not: resume and its accented form differ, while the two
  // spellings of é compare equal. The order between letters comes from the current locale.
  EXPECT_EQ(text::localizedCaseInsensitiveCompare("Safari", "safari"), 0);
  EXPECT_LT(text::localizedCaseInsensitiveCompare("apple", "Banana"), 0);
  EXPECT_GT(text::localizedCaseInsensitiveCompare("zebra", "Apple"), 0);
  const std::string resumeAccented = "r" + eAcuteComposed + "sume";
  EXPECT_NE(text::localizedCaseInsensitiveCompare("resume", resumeAccented), 0);
  EXPECT_EQ(text::localizedCaseInsensitiveCompare(eAcuteComposed, eAcuteDecomposed), 0);
  // Locale order: in Swedish "ä" sorts after "z"; in German next to "a".
  const std::string aUmlaut = "\xC3\xA4";
  text::setCurrentLocale("sv_SE");
  EXPECT_GT(text::localizedCaseInsensitiveCompare(aUmlaut, "z"), 0);
  text::setCurrentLocale("de_DE");
  EXPECT_LT(text::localizedCaseInsensitiveCompare(aUmlaut, "z"), 0);
}

TEST_F(TextTest, SortKeysOrderAsTheLocalisedCaseInsensitiveComparison) {
  const std::string aUmlaut = "\xC3\xA4";
  // A 100-character shared prefix makes the sort keys long.
  const std::string longName(100, 'q');
  struct Case {
    const char* locale;
    std::string a, b;
    int order;  // -1: a first, 0: equal, 1: b first
  };
  const std::vector<Case> cases = {
      {"en_US", "Safari", "safari", 0},
      {"en_US", "apple", "Banana", -1},
      {"en_US", "zebra", "Apple", 1},
      {"en_US", "alpha Notes", "Beta Notes", -1},
      {"en_US", "resume", "r" + eAcuteComposed + "sume", -1},  // diacritics count
      {"en_US", eAcuteComposed, eAcuteDecomposed, 0},
      {"en_US", "file10", "file2", -1},  // not numeric
      {"en_US", "", "a", -1},
      {"en_US", longName + "a", longName + "B", -1},  // keys longer than a first guess
      {"en_US", longName + "A", longName + "a", 0},
      {"sv_SE", aUmlaut, "z", 1},
      {"de_DE", aUmlaut, "z", -1},
  };
  // Reduces any comparison result to -1, 0 or 1: for 7, 1 - 0 gives 1; for -3, 0 - 1 gives -1.
  auto sign = [](int v) { return (v > 0) - (v < 0); };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + ": " + c.a + " / " + c.b);
    text::setCurrentLocale(c.locale);
    // The sort keys, compared with compare(), must give the same order as the direct comparison in
    // the same locale.
    EXPECT_EQ(sign(text::caseInsensitiveSortKey(c.a).compare(text::caseInsensitiveSortKey(c.b))), c.order);
    EXPECT_EQ(sign(text::localizedCaseInsensitiveCompare(c.a, c.b)), c.order);
  }
}

TEST_F(TextTest, FoldingIgnoresCaseAndDiacritics) {
  const std::string resume = "R" + eAcuteComposed + "sum" + eAcuteDecomposed;
  // The first é is precomposed and the last is decomposed; both lose their accent, and the case
  // folds to lower.
  EXPECT_EQ(text::foldedCaseAndDiacritics(resume), "resume");
  EXPECT_EQ(text::foldedCaseAndDiacritics("RESUME"), "resume");
  // ß folds to ss, so folding can make a string longer.
  EXPECT_EQ(text::foldedCaseAndDiacritics("Stra\xC3\x9F"
                                          "e"),
            "strasse");
  EXPECT_NE(text::foldedCaseAndDiacritics("abc"), text::foldedCaseAndDiacritics("abd"));
  // Unlike lowercased, folding does follow the locale.
  text::setCurrentLocale("tr_TR");
  EXPECT_EQ(text::foldedCaseAndDiacritics("I"), "\xC4\xB1");  // dotless i in Turkish
}

namespace {

// The Turkic rows of Unicode's case-folding table, beside the rows other locales use
// for the same characters.
struct TurkicFolding {
  // Code point that the table row folds.
  char32_t source;
  // Folding the table gives for this code point in Turkic locales.
  std::u32string turkic;
  std::u32string other;  // the full folding ("F"), else the common one ("C")
};

// Reads each data line as code; status; mapping;, where the mapping is a space-separated list of
// hex code points, and keeps one mapping per status letter for each code point. Only code points
// with a T row are returned, paired with their F mapping if present, else their C mapping. If the
// file cannot be opened the loop reads nothing and the list comes back empty.
std::vector<TurkicFolding> turkicFoldings() {
  std::ifstream in("/usr/share/unicode/CaseFolding.txt");
  std::map<char32_t, std::map<char, std::u32string>> rows;
  for (std::string line; std::getline(in, line);) {
    // Blank lines and comment lines are skipped, and the field after the third semicolon is never
    // read.
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string code, status, mapping;
    std::getline(fields, code, ';');
    std::getline(fields, status, ';');
    std::getline(fields, mapping, ';');
    std::u32string target;
    std::istringstream points(mapping);
    for (std::string point; points >> point;)
      target.push_back(static_cast<char32_t>(std::stoul(point, nullptr, 16)));
    // The status field keeps its leading space, so find_first_not_of(' ') skips it: " T" gives
    // index 1 and the key 'T'.
    auto trimmedStatus = status.find_first_not_of(' ');
    rows[static_cast<char32_t>(std::stoul(code, nullptr, 16))][status[trimmedStatus]] = target;
  }
  std::vector<TurkicFolding> out;
  for (auto& [source, byStatus] : rows) {
    if (!byStatus.contains('T')) continue;
    auto other = byStatus.contains('F') ? byStatus['F'] : byStatus['C'];
    out.push_back({source, byStatus['T'], other});
  }
  return out;
}

// What the folding must give for a table row: the folded text without its marks.
std::string withoutMarks(const std::u32string& folded) {
  std::u32string kept;
  for (char32_t c : folded)
    if (c != U'\u0307') kept.push_back(c);  // the only mark the Turkic rows carry
  return text::toUtf8(kept);
}

}  // namespace

TEST_F(TextTest, FoldingFoldsCaseBeforeRemovingMarksAsUnicodeTablesSay) {
  auto rows = turkicFoldings();
  // Exactly two Turkic rows are expected; an empty result also shows up here when the file could
  // not be read.
  ASSERT_EQ(rows.size(), 2u) << "the Turkic rows of /usr/share/unicode/CaseFolding.txt";
  for (const auto& row : rows) {
    std::string source = text::toUtf8(std::u32string(1, row.source));
    SCOPED_TRACE(source);
    text::setCurrentLocale("tr_TR");
    // The same character folds by the Turkic row in tr_TR and by the general row in en_US. Each
    // expectation has the dot above removed because folding also strips marks.
    EXPECT_EQ(text::foldedCaseAndDiacritics(source), withoutMarks(row.turkic));
    text::setCurrentLocale("en_US");
    EXPECT_EQ(text::foldedCaseAndDiacritics(source), withoutMarks(row.other));
  }

  // Folding and the locale's comparison agree on which words are the same.
  text::setCurrentLocale("tr_TR");
  // In tr_TR every pair of these four spellings must agree: folded strings are equal exactly when
  // the comparison reports equality. That is 16 pairs, each word with itself included.
  const std::string words[] = {"\xC4\xB0stanbul", "istanbul", "Istanbul", "\xC4\xB1stanbul"};
  for (const auto& a : words) {
    for (const auto& b : words) {
      SCOPED_TRACE(a + " / " + b);
      EXPECT_EQ(text::foldedCaseAndDiacritics(a) == text::foldedCaseAndDiacritics(b),
                text::localizedCaseInsensitiveCompare(a, b) == 0);
    }
  }
  EXPECT_EQ(text::foldedCaseAndDiacritics("\xC4\xB0stanbul"), "istanbul");
  EXPECT_EQ(text::foldedCaseAndDiacritics("Istanbul"), "\xC4\xB1stanbul");
}

TEST_F(TextTest, ComparisonFromManyThreadsAtOnce) {
  // Each thread counts into its own slot of mismatches, so no two threads write the same int.
  std::vector<int> mismatches(8, 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < mismatches.size(); ++t) {
    threads.emplace_back([&mismatches, t] {
      for (int i = 0; i < 200; ++i) {
        // Both calls run against the shared current locale set by the fixture. Any result other
        // than 0 for the comparison, or 2 for the cluster count, counts as a mismatch.
        if (text::localizedCaseInsensitiveCompare("Mail", "mail") != 0) ++mismatches[t];
        if (text::graphemeCount("a"
                                "\xCC\x81"
                                "b") != 2)
          ++mismatches[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int m : mismatches) EXPECT_EQ(m, 0);
}

TEST(TextUtf, ConversionsReplaceWhatCannotBeEncoded) {
  // Unencodable input becomes U+FFFD: an invalid byte, a lone surrogate in UTF-32 and an unpaired
  // low surrogate in UTF-16. A proper surrogate pair becomes one four-byte sequence.
  EXPECT_EQ(text::toUtf32("a\xC3\xA9\xF0\x9F\x98\x80"),
            (std::u32string{U'a', U'\u00E9', U'\U0001F600'}));
  EXPECT_EQ(text::toUtf32("\xFF"), std::u32string(1, U'\uFFFD'));
  EXPECT_EQ(text::toUtf8(std::u32string{U'a', static_cast<char32_t>(0xD800), U'\U0001F600'}),
            "a\xEF\xBF\xBD\xF0\x9F\x98\x80");
  EXPECT_EQ(text::toUtf8(std::u16string{u'a', static_cast<char16_t>(0xDC00)}), "a\xEF\xBF\xBD");
  EXPECT_EQ(text::toUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
}
