/*
 * Pins the app-name scorer and the file-intent heuristic with parameterised tables. The cases show
 * the score tiers: exact match 1000, name prefix 800 less the extra characters, word prefix 600,
 * word initials 500, substring 300, subsequence 100, otherwise none; when nothing matches and the
 * query had full stops, score retries without them. Matching works on user-perceived characters,
 * so a combining mark, CR LF or an emoji with a modifier is one unit.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "launcher/app_catalog.h"
#include "launcher/file_intent.h"

namespace orlune::launcher {
namespace {

struct ScoreCase {
  const char* name;
  const char* query;
  std::optional<int> score;
};

// Lets googletest name a failing parameter by its name and query.
void PrintTo(const ScoreCase& c, std::ostream* os) { *os << c.name << " / " << c.query; }

class ScoreTable : public ::testing::TestWithParam<ScoreCase> {};

TEST_P(ScoreTable, ScoresTheLowerCasedNameAgainstTheQuery) {
  const ScoreCase& c = GetParam();
  EXPECT_EQ(AppCatalog::score(c.name, c.query), c.score)
      << "name \"" << c.name << "\" query \"" << c.query << "\"";
}

// "dio" is inside "studio" but starts no word, so it is a substring; "vsd" only appears in order,
// a subsequence. "node.js" against "nodejs" gets no match until the retry; the reverse is a
// subsequence.
INSTANTIATE_TEST_SUITE_P(
    Rules, ScoreTable,
    ::testing::Values(
        // The worked examples, in order.
        ScoreCase{"safari", "safari", 1000},
        ScoreCase{"safari technology preview", "safari", 781},
        ScoreCase{"visual studio code", "code", 600},
        ScoreCase{"visual studio code", "vsc", 500},
        ScoreCase{"visual studio code", "dio", 300},
        ScoreCase{"visual studio code", "vsd", 100},
        ScoreCase{"visual studio code", "qqq", std::nullopt},
        ScoreCase{"nodejs", "node.js", 1000},
        ScoreCase{"node.js", "nodejs", 100},
        // Only full stops: matched as they stand, and the retry has nothing to match.
        ScoreCase{"a...b", "...", 300},
        ScoreCase{"ab", "..", std::nullopt},
        // The prefix score has no floor.
        ScoreCase{"", "", std::nullopt},
        // A query that runs past the end of a word is no word prefix.
        ScoreCase{"visual studio code", "studio c", 300},
        // Words are runs of letters and numbers; punctuation only separates.
        ScoreCase{"foo-bar_2baz", "2b", 600},
        ScoreCase{"foo-bar_2baz", "fb2", 500},
        // Characters, not scalars: a decomposed é is one character equal to é.
        ScoreCase{"caf\u00e9", "cafe\u0301", 1000},
        ScoreCase{"cafe\u0301 noir", "caf\u00e9", 795},
        // "e" is not the character "é", neither as a prefix nor inside.
        ScoreCase{"cafe\u0301", "cafe", std::nullopt},
        ScoreCase{"x cafe\u0301", "cafe", std::nullopt},
        // Subsequences match whole characters.
        ScoreCase{"re\u0301sume\u0301", "rsm", 100},
        ScoreCase{"re\u0301sume\u0301", "r\u00e9s", 800 - 3},
        // Non-Latin words and initials.
        ScoreCase{"\u65e5\u672c \u8a9e", "\u8a9e", 600},
        ScoreCase{"\u0444\u043e\u0442\u043e \u0430\u043b\u044c\u0431\u043e\u043c", "\u0444\u0430", 500},
        // An emoji with a modifier is one character.
        ScoreCase{"\U0001F44D\U0001F3FD ok", "\U0001F44D\U0001F3FD", 800 - 3},
        ScoreCase{"\U0001F44D\U0001F3FD ok", "\U0001F44D", std::nullopt}));

// scoreExactCharacters is the pass without the retry; the prefix score is 800 less the extra
// characters: 800 - 200 = 600, 800 - 201 = 599, 800 - 1000 = -200.
TEST(ScoreTableLimits, APrefixOfAMuchLongerNameCanGoBelowZero) {
  std::string query = "a";
  EXPECT_EQ(AppCatalog::scoreExactCharacters(std::string(201, 'a'), query), 600);
  EXPECT_EQ(AppCatalog::scoreExactCharacters(std::string(202, 'a'), query), 599);
  EXPECT_EQ(AppCatalog::scoreExactCharacters(std::string(1001, 'a'), query), -200);
}

TEST(ScoreTableLimits, TheRetryIsMadeOnlyWhenAFullStopWasRemoved) {
  // The first pass finds nothing, so score drops the full stop and gets an exact match; a query
  // without a full stop gets no retry.
  EXPECT_EQ(AppCatalog::scoreExactCharacters("nodejs", "node.js"), std::nullopt);
  EXPECT_EQ(AppCatalog::score("nodejs", "node.js"), 1000);
  EXPECT_EQ(AppCatalog::score("node", "nodejs"), std::nullopt);
}

TEST(Subsequence, FindsTheNeedleInOrderCharacterByCharacter) {
  // The first argument is sought in order in the second; each character of the second is used
  // once, so "aa" fails.
  EXPECT_TRUE(AppCatalog::isSubsequence("", "abc"));
  EXPECT_TRUE(AppCatalog::isSubsequence("ac", "abc"));
  EXPECT_FALSE(AppCatalog::isSubsequence("ca", "abc"));
  EXPECT_FALSE(AppCatalog::isSubsequence("aa", "abc"));
  EXPECT_TRUE(AppCatalog::isSubsequence("e\u0301", "x\u00e9y"));
  // CR LF is one character: a lone line feed is not in it.
  EXPECT_FALSE(AppCatalog::isSubsequence("\n", "a\r\nb"));
  EXPECT_TRUE(AppCatalog::isSubsequence("\r\n", "a\r\nb"));
}

struct IntentCase {
  const char* query;
  bool fileFirst;
};

void PrintTo(const IntentCase& c, std::ostream* os) { *os << c.query; }

class FileIntentTable : public ::testing::TestWithParam<IntentCase> {};

TEST_P(FileIntentTable, PutsFileSearchFirstForFileNamesAndPaths) {
  EXPECT_EQ(file_intent::prefersFileSearchFallback(GetParam().query), GetParam().fileFirst)
      << GetParam().query;
}

// A file extension, a path, a home prefix, a drive path or .env names put file search first, even
// inside quotes, brackets or a phrase. A URL scheme, www, a web domain like word.com, safari.app,
// multi-part or numeric extensions, a trailing dot, .npmignore, .envy and blank or
// punctuation-only queries do not, nor does a file name beside a web address.
INSTANTIATE_TEST_SUITE_P(
    Queries, FileIntentTable,
    ::testing::Values(IntentCase{"report.pdf", true}, IntentCase{"~/Downloads", true},
                      IntentCase{"src/main", true}, IntentCase{".env", true},
                      IntentCase{".env.local", true}, IntentCase{"settings.toml", true},
                      IntentCase{"C:\\Users\\me", true}, IntentCase{"REPORT.PDF", true},
                      IntentCase{"(\"notes.txt\")", true}, IntentCase{"open the report.pdf", true},
                      IntentCase{"http://x", false}, IntentCase{"https://example", false},
                      IntentCase{"www.example", false}, IntentCase{"word.com", false},
                      IntentCase{"word.io", false}, IntentCase{"safari.app", false},
                      IntentCase{"report.pdf example.com", false},
                      IntentCase{"example.com/docs/a.pdf", false},
                      IntentCase{"archive.tar.gz", false}, IntentCase{"notes.2024", false},
                      IntentCase{"photo.", false}, IntentCase{".npmignore", false},
                      IntentCase{".envy", false}, IntentCase{"safari", false},
                      IntentCase{"", false}, IntentCase{" \t\n ", false},
                      IntentCase{"\"\" ()", false}));

TEST(FileIntentTokens, WebAddressHostIsTheFirstNonEmptyPiece) {
  // The host is the first non-empty piece between slashes: example.org here, none in "///", and
  // "docs" in "docs/example.com", which is therefore no web address; a trailing dot still counts.
  EXPECT_TRUE(file_intent::isWebAddressToken("//example.org/x"));
  EXPECT_FALSE(file_intent::isWebAddressToken("///"));
  EXPECT_FALSE(file_intent::isWebAddressToken("docs/example.com"));
  EXPECT_TRUE(file_intent::isWebAddressToken("a.b.dev."));
  // A backslash makes a path; a bare tilde does not.
  EXPECT_TRUE(file_intent::isPathLikeToken("a\\b"));
  EXPECT_FALSE(file_intent::isPathLikeToken("~"));
  // Leading-dot names count with or without a further extension, but a lone dot does not.
  EXPECT_TRUE(file_intent::isFileNameToken(".gitignore"));
  EXPECT_TRUE(file_intent::isFileNameToken(".zshrc.bak"));
  EXPECT_FALSE(file_intent::isFileNameToken("."));
}

}  // namespace
}  // namespace orlune::launcher
