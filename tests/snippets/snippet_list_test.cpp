// The shared list against a plain vector: every edit, across the boundaries of the
// short runs it is kept in, gives the same sequence, and leaves the list it came from
// as it was.
#include "snippets/snippet_list.h"

#include <gtest/gtest.h>

#include <random>

#include "snippets/snippet_printers.h"

namespace orlune::snippets {
namespace {

// Each call draws a new random id, so positions are checked by id, while the "S" title numbers
// only make failures readable.
TextSnippet numbered(int i) {
  return TextSnippet(platform::Uuid::random(), "S" + std::to_string(i), "",
                     {SnippetContentBlock::text("x")}, 1, 1);
}

// Both overloads flatten to titles so the list and the vector model can be compared with one
// equality.
std::vector<std::string> titles(const SnippetList& list) {
  std::vector<std::string> out;
  for (const auto& s : list) out.push_back(s.title);
  return out;
}

std::vector<std::string> titles(const std::vector<TextSnippet>& list) {
  std::vector<std::string> out;
  for (const auto& s : list) out.push_back(s.title);
  return out;
}

TEST(SnippetListTest, EditsMatchAVectorAndLeaveTheOriginalAlone) {
  // The fixed seed makes all 600 steps the same on every run, so a failing step number can be
  // reproduced.
  std::mt19937 random(3);
  int next = 0;
  std::vector<TextSnippet> model;
  for (; next < 100; ++next) model.push_back(numbered(next));
  SnippetList list(model);
  // Enough inserts in one place to split runs, enough erasures to empty some.
  for (int step = 0; step < 600; ++step) {
    const auto before = titles(list);
    // The copy taken before the edit is checked afterwards to prove that replacing, inserting and
    // erasing return a new list and never touch the old one.
    const SnippetList kept = list;
    std::size_t size = model.size();
    int op = static_cast<int>(random() % 3);
    // With nothing to replace or erase, an empty model forces an insert.
    if (size == 0) op = 1;
    // An insert may go at the end, index size, while a replace or erase needs an existing index
    // below size.
    std::size_t at = size ? random() % (op == 1 ? size + 1 : size) : 0;
    // For the first 150 steps every edit lands at index 5, and erases become inserts, so the list
    // only grows from 100 and one run overfills.
    if (step < 150) at = 5;  // inserting at one spot overfills one run
    if (op == 0) {
      auto s = numbered(next++);
      model[at] = s;
      list = list.replacing(at, s);
    } else if (op == 1 || step < 150) {
      auto s = numbered(next++);
      at = std::min(at, size);
      model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), s);
      list = list.inserting(at, s);
    } else {
      model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
      list = list.erasing(at);
    }
    ASSERT_EQ(titles(list), titles(model)) << "step " << step;
    ASSERT_EQ(titles(kept), before) << "step " << step;
    ASSERT_EQ(list.size(), model.size());
    // Every seventh index is sampled to check both direct access and the id-to-index lookup
    // without making 600 steps quadratic.
    for (std::size_t i = 0; i < model.size(); i += 7) {
      ASSERT_EQ(list[i].id(), model[i].id());
      ASSERT_EQ(list.indexOf(model[i].id()), static_cast<std::ptrdiff_t>(i));
    }
  }
  EXPECT_EQ(list, model);
  EXPECT_EQ(list.toVector(), model);
  // A freshly drawn id is in no list, so the lookup reports -1.
  EXPECT_EQ(list.indexOf(platform::Uuid::random()), -1);
  EXPECT_THROW((void)list.at(model.size()), std::out_of_range);
}

TEST(SnippetListTest, AChangeSharesEverySnippetButTheOneItTouches) {
  std::vector<TextSnippet> model;
  for (int i = 0; i < 80; ++i) model.push_back(numbered(i));
  SnippetList list(model);
  // Replacing one element must share the storage of the other 79, so shared(i) pointers match
  // everywhere except index 50.
  SnippetList changed = list.replacing(50, numbered(1000));
  EXPECT_FALSE(changed.isSameList(list));
  for (std::size_t i = 0; i < 80; ++i) {
    if (i == 50)
      EXPECT_NE(changed.shared(i), list.shared(i));
    else
      EXPECT_EQ(changed.shared(i), list.shared(i)) << i;
  }
  // Erasing the front shifts every index by one, yet each remaining snippet keeps its shared
  // storage.
  SnippetList shorter = list.erasing(0);
  for (std::size_t i = 0; i < 79; ++i) EXPECT_EQ(shorter.shared(i), list.shared(i + 1));
  SnippetList copy = list;
  EXPECT_TRUE(copy.isSameList(list));
}

TEST(SnippetListTest, AnEmptyListTakesInsertsAtItsEnd) {
  SnippetList list;
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(list.begin(), list.end());
  // Trace: S1 at 0 gives [S1], S2 at 1 appends [S1, S2], and S0 at 0 gives [S0, S1, S2].
  list = list.inserting(0, numbered(1)).inserting(1, numbered(2)).inserting(0, numbered(0));
  EXPECT_EQ(titles(list), (std::vector<std::string>{"S0", "S1", "S2"}));
  list = list.erasing(0).erasing(0).erasing(0);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(list.begin(), list.end());
}

}  // namespace
}  // namespace orlune::snippets
