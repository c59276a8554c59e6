/*
 * Tests `SnippetStore` on the simulated desktop's defaults: adding, updating, deleting, moving,
 * replacing and recording use, plus title and shortcut availability and shortcut sanitising. After
 * most changes the in-memory list is compared with the library decoded from the bytes stored under
 * `defaultsKey`, so both must stay equal. Times come from the simulated clock, which
 * `dispatch.advance` moves forward. The last two tests check that times which are not finite are
 * refused.
 */
#include "snippets/snippet_store.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <tuple>

#include "platform/text.h"
#include "snippets/snippet_json.h"
#include "snippets/snippet_printers.h"
#include "support/sim_fixture.h"

namespace orlune::snippets {
namespace {

using Block = SnippetContentBlock;
using platform::Uuid;

SnippetContent textContent(std::string s) {
  return {Block::text(std::move(s))};
}

class SnippetStoreTest : public testing::SimDesktopTest {
 protected:
  // Fixes the locale so comparisons that fold case and accents run under one known locale on every
  // machine.
  SnippetStoreTest() { platform::text::setCurrentLocale("en_US"); }

  // `std::nullopt` when nothing is stored; otherwise whatever `decodeLibrary` returns, which may
  // itself be empty.
  std::optional<std::vector<TextSnippet>> stored() {
    auto bytes = desktop.defaults.data(SnippetStore::defaultsKey);
    if (!bytes) return std::nullopt;
    return decodeLibrary(*bytes, 0);
  }
  std::vector<std::string> titles(const SnippetStore& store) {
    std::vector<std::string> result;
    for (const auto& s : store.snippets.get()) result.push_back(s.title);
    return result;
  }
  // Throws when no snippet has the title, so a wrong title fails the test instead of yielding a
  // dangling reference.
  const TextSnippet& named(const SnippetStore& store, std::string_view title) {
    for (const auto& s : store.snippets.get())
      if (s.title == title) return s;
    throw std::runtime_error("no snippet " + std::string(title));
  }
  // Each call gets a new random id unless one is passed, which lets a test build two snippets
  // sharing an id.
  TextSnippet snippet(std::string title, std::string shortcut, Uuid id = Uuid::random()) {
    return TextSnippet(id, std::move(title), std::move(shortcut), textContent("x"), 1, 1);
  }

  SnippetStore store{desktop.defaults};
};

// Titles are trimmed, newline included. "greeting" and "GRÉETING" fold to the same title as
// "Greeting" and are refused. A blank title, whitespace-only text and empty content are refused
// too. Image-only content is accepted.
TEST_F(SnippetStoreTest, AddStoresTrimmedTitlesThatFoldApart) {
  store.add("  Greeting \n", "", textContent("Hello"));
  store.add("greeting", "", textContent("other"));
  store.add("GR\u00c9ETING", "", textContent("other"));
  store.add("   ", "", textContent("blank title"));
  store.add("Blank", "", textContent(" \n\t "));
  store.add("Nothing", "", {});
  SnippetImagePayload png{{0x89, 0x50, 0x4E, 0x47}, "public.png", std::nullopt};
  store.add("Picture", "", {Block::image(png)});

  EXPECT_EQ(titles(store), (std::vector<std::string>{"Greeting", "Picture"}));
  const auto& greeting = named(store, "Greeting");
  // A new snippet has created and updated set to the current time and no last use.
  EXPECT_EQ(greeting.createdAt, currentTime());
  EXPECT_EQ(greeting.updatedAt, currentTime());
  EXPECT_EQ(greeting.lastUsedAt, std::nullopt);
  EXPECT_EQ(stored(), store.snippets.get());
}

// Spaces and punctuation are dropped, and hyphen and underscore are kept. Emoji are dropped, while
// accented letters and digits from other scripts stay. The length is capped at 32 characters, so
// 40 a's become 32.
TEST_F(SnippetStoreTest, SanitisedShortcuts) {
  const std::pair<std::string, std::string> cases[] = {
      {" ;sig nature! ", "signature"},
      {"!?.,;", ""},
      {std::string(40, 'a'), std::string(32, 'a')},
      {"a-b_c", "a-b_c"},
      {"x\U0001F600y", "xy"},
      {"\u00e9t\u00e9\u0663", "\u00e9t\u00e9\u0663"},
  };
  for (const auto& [given, expected] : cases)
    EXPECT_EQ(SnippetStore::sanitizedShortcut(given), expected) << given;
  // The limit counts characters as the user sees them, not code points.
  std::string decomposed;
  // "e" plus a combining acute is one character in 3 UTF-8 bytes. 40 of them are cut to 32, which
  // is 96 bytes, and no accent is split from its letter.
  for (int i = 0; i < 40; ++i) decomposed += "e\u0301";
  EXPECT_EQ(platform::text::graphemeCount(SnippetStore::sanitizedShortcut(decomposed)), 32u);
  EXPECT_EQ(SnippetStore::sanitizedShortcut(decomposed).size(), 32u * 3);
}

// "SIGNATURE" clashes with "signature" ignoring case, so Two is refused. "!!!" sanitises to empty,
// and empty shortcuts never clash, so Three and Four both have one.
TEST_F(SnippetStoreTest, ShortcutsAreSanitisedAndUniqueIgnoringCase) {
  store.add("One", " ;sig nature! ", textContent("1"));
  store.add("Two", "SIGNATURE", textContent("2"));
  store.add("Three", "!!!", textContent("3"));
  store.add("Four", "", textContent("4"));
  EXPECT_EQ(titles(store), (std::vector<std::string>{"One", "Three", "Four"}));
  EXPECT_EQ(named(store, "One").shortcut, "signature");
  EXPECT_EQ(named(store, "Three").shortcut, "");
}

TEST_F(SnippetStoreTest, UpdateExcludesTheSnippetItselfFromTheClashChecks) {
  store.add("Greeting", "hi", textContent("Hello"));
  store.add("Other", "ot", textContent("x"));
  TextSnippet before = named(store, "Greeting");
  // Recording use before the clock moves gives `lastUsedAt` the same instant as
  // `before.updatedAt`.
  store.recordUse(before);
  desktop.dispatch.advance(5);

  int publications = 0;
  auto subscription = store.snippets.subscribe([&](const auto&) { ++publications; });
  // Two adjacent text blocks stay separate in memory; only decoding the stored bytes merges them
  // into "ab".
  SnippetContent unnormalised{Block::text("a"), Block::text("b")};
  // The new title and shortcut differ from the snippet's own only in case and spaces, which is
  // allowed because the snippet is left out of its own clash checks.
  store.update(before, " greeting ", "HI", unnormalised);

  const auto& after = named(store, "greeting");
  EXPECT_EQ(after.id(), before.id());
  EXPECT_EQ(after.shortcut, "HI");
  EXPECT_EQ(after.content, unnormalised);
  // `updatedAt` moves by the 5 seconds advanced, while `createdAt` and the recorded use are kept.
  EXPECT_EQ(after.updatedAt, before.updatedAt + 5);
  EXPECT_EQ(after.createdAt, before.createdAt);
  EXPECT_EQ(after.lastUsedAt, before.updatedAt);
  EXPECT_EQ(publications, 4);
  auto library = stored();
  ASSERT_TRUE(library);
  EXPECT_EQ((*library)[0].title, "greeting");
  EXPECT_EQ((*library)[0].content, textContent("ab"));  // reading normalises

  // Each following update must be refused: a title clashing with "Other", a shortcut clashing with
  // "ot", whitespace-only content, and a snippet that is not in the store.
  auto unchanged = store.snippets.get();
  store.update(after, "OTHER", "", textContent("y"));
  store.update(after, "Fresh", "Ot", textContent("y"));
  store.update(after, "Fresh", "", textContent("  "));
  store.update(snippet("Stranger", ""), "Fresh", "", textContent("y"));
  EXPECT_EQ(store.snippets.get(), unchanged);
}

// " RESUME " is unavailable once trimmed and folded against "Résumé", unless the id of that
// snippet is passed to exclude it. An empty shortcut is always available.
TEST_F(SnippetStoreTest, Availability) {
  store.add("R\u00e9sum\u00e9", "cv", textContent("x"));
  auto id = named(store, "R\u00e9sum\u00e9").id();
  EXPECT_FALSE(store.isTitleAvailable("   "));
  EXPECT_FALSE(store.isTitleAvailable(" RESUME "));
  EXPECT_TRUE(store.isTitleAvailable("resume", id));
  EXPECT_TRUE(store.isTitleAvailable("Resumes"));
  EXPECT_TRUE(store.isShortcutAvailable(""));
  EXPECT_FALSE(store.isShortcutAvailable(" CV "));
  EXPECT_TRUE(store.isShortcutAvailable("CV", id));
}

// The moved snippet takes the target's old index. For example, A to C: removing A leaves [B,C,D],
// and inserting A at C's old index 2 gives [B,C,A,D]. D to B: [A,B,C] with D at index 1 gives
// [A,D,B,C].
TEST_F(SnippetStoreTest, MovesTakeTheTargetsPlace) {
  struct Case {
    std::string moved, target;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"A", "C", {"B", "C", "A", "D"}},
      {"D", "B", {"A", "D", "B", "C"}},
      {"C", "D", {"A", "B", "D", "C"}},
      {"B", "A", {"B", "A", "C", "D"}},
  };
  for (const auto& c : cases) {
    store.replaceAll({snippet("A", ""), snippet("B", ""), snippet("C", ""), snippet("D", "")});
    store.moveSnippet(named(store, c.moved).id(), named(store, c.target).id());
    EXPECT_EQ(titles(store), c.expected) << c.moved << " to " << c.target;
    EXPECT_EQ(stored(), store.snippets.get());
  }

  // With the stored key removed, an absent key afterwards shows that moving onto itself, moving an
  // unknown id, moving to an unknown target and sending an unknown id to the end all write
  // nothing. The list stays as the last case left it.
  desktop.defaults.remove(SnippetStore::defaultsKey);
  auto a = named(store, "A").id();
  store.moveSnippet(a, a);
  store.moveSnippet(Uuid::random(), a);
  store.moveSnippet(a, Uuid::random());
  store.moveSnippetToEnd(Uuid::random());
  EXPECT_EQ(titles(store), (std::vector<std::string>{"B", "A", "C", "D"}));
  EXPECT_FALSE(desktop.defaults.storedObject(SnippetStore::defaultsKey));

  store.moveSnippetToEnd(a);
  EXPECT_EQ(titles(store), (std::vector<std::string>{"B", "C", "D", "A"}));
  EXPECT_EQ(stored(), store.snippets.get());
}

// The first of each clash wins. "note" clashes by title, "Other" by shortcut "X", and "Different"
// by reusing a's id, while "  " has a blank title. "Last" keeps shortcut "y" because the dropped
// "note" reserved nothing. "Empty" is kept even though `add` refuses empty content.
TEST_F(SnippetStoreTest, ReplaceAllKeepsTheFirstOfClashingSnippets) {
  auto a = snippet("Note", "x");
  TextSnippet empty(Uuid::random(), "Empty", "", {}, 1, 1);
  store.replaceAll({a, snippet("note", "y"), snippet("Other", "X"), snippet("  ", "z"),
                    snippet("Different", "w", a.id()), empty, snippet("Last", "y")});
  EXPECT_EQ(titles(store), (std::vector<std::string>{"Note", "Empty", "Last"}));
  // The kept snippet is stored as given, times and id included.
  EXPECT_EQ(store.snippets.get().front(), a);
  EXPECT_EQ(stored(), store.snippets.get());
}

TEST_F(SnippetStoreTest, DeleteAndRecordUse) {
  store.add("Keep", "", textContent("k"));
  store.add("Drop", "", textContent("d"));
  TextSnippet drop = named(store, "Drop");
  store.deleteSnippet(drop);
  EXPECT_EQ(titles(store), std::vector<std::string>{"Keep"});

  // Deleting what is gone still rewrites the library.
  desktop.defaults.remove(SnippetStore::defaultsKey);
  // Deleting an absent snippet still writes, so the removed key comes back.
  store.deleteSnippet(drop);
  EXPECT_EQ(stored(), store.snippets.get());

  TextSnippet keep = named(store, "Keep");
  desktop.dispatch.advance(30);
  // A use 30 seconds later changes only `lastUsedAt`, not `updatedAt`.
  store.recordUse(keep);
  EXPECT_EQ(named(store, "Keep").lastUsedAt, currentTime());
  EXPECT_EQ(named(store, "Keep").updatedAt, keep.updatedAt);
  EXPECT_EQ(stored(), store.snippets.get());
}

TEST_F(SnippetStoreTest, ANewStoreReadsWhatTheLastOneWrote) {
  store.add("One", "o", textContent("1"));
  store.recordUse(named(store, "One"));
  store.add("Two", "", textContent("2"));
  // A second store on the same defaults must load exactly what the first saved.
  SnippetStore reopened(desktop.defaults);
  EXPECT_EQ(reopened.snippets.get(), store.snippets.get());
}

TEST_F(SnippetStoreTest, TextThatIsNotUtf8DoesNotStopLaterSaves) {
  // Ill-formed UTF-8 is saved with U+FFFD in place of the bad byte, so the save succeeds and later
  // saves still hold both snippets.
  store.add("Broken \xC3", "", textContent("bad \xFF bytes"));
  store.add("Fine", "", textContent("ok"));
  auto library = stored();
  ASSERT_TRUE(library);
  ASSERT_EQ(library->size(), 2u);
  EXPECT_EQ((*library)[0].text(), "bad \uFFFD bytes");
  EXPECT_EQ((*library)[1].title, "Fine");
}

}  // namespace
}  // namespace orlune::snippets

namespace orlune::snippets {
namespace {

// A time that is not finite would be written as no time at all (null).
TEST(SnippetTimes, ATimeThatIsNotFiniteIsRefusedWhereASnippetIsBuilt) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double inf = std::numeric_limits<double>::infinity();
  // Each tuple makes one time not finite: NaN creation, infinite update, negative infinite last
  // use. Huge finite values stay allowed.
  const std::tuple<double, double, std::optional<double>> refused[] = {
      {nan, 1, std::nullopt}, {1, inf, std::nullopt}, {1, 1, -inf}};
  for (const auto& [created, updated, used] : refused) {
    EXPECT_THROW(TextSnippet(platform::Uuid::random(), "T", "", {}, created, updated, used),
                 std::invalid_argument);
  }
  EXPECT_NO_THROW(TextSnippet(platform::Uuid::random(), "T", "", {}, -1e300, 0, 1e300));
}

TEST_F(SnippetStoreTest, AClockThatIsNotFiniteChangesNothing) {
  store.add("Kept", "", textContent("x"));
  const TextSnippet kept = store.snippets.get().front();
  // With an infinite clock, add, update and record use all leave both the list and the stored
  // library unchanged.
  desktop.dispatch.setWallClockStart(std::numeric_limits<double>::infinity());

  store.add("New", "", textContent("y"));
  store.update(kept, "Renamed", "", textContent("z"));
  store.recordUse(kept);
  EXPECT_EQ(store.snippets.get(), std::vector<TextSnippet>{kept});
  EXPECT_EQ(stored(), std::vector<TextSnippet>{kept});
}

}  // namespace
}  // namespace orlune::snippets
