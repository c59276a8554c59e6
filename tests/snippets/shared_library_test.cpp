// Several programs of one user (one per X display) add snippets to the one library at
// the same instant, round after round: none is lost, from the file or from any of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>

#include "platform/atomic_file.h"
#include "snippets/snippet_json.h"
#include "support/shared_files_writers.h"
#include "support/temp_folder.h"

namespace orlune::snippets {
namespace {

std::set<std::string> titlesIn(const std::filesystem::path& libraryFile) {
  auto read = platform::readWholeFile(libraryFile);
  auto list = decodeLibrary(platform::Data(read.contents.begin(), read.contents.end()), 0);
  std::set<std::string> titles;
  if (!list) ADD_FAILURE() << "the library file is unreadable: " << read.contents;
  for (const auto& s : list.value_or(std::vector<TextSnippet>{})) titles.insert(s.title);
  return titles;
}

TEST(SharedLibraryTest, SnippetsAddedAtTheSameInstantByManyProcessesAreAllKept) {
  constexpr int processes = 4, rounds = 8;
  testing::TempFolder folder;
  testing::SharedFilesWriters writers(folder.path(), processes, "snippets");
  std::set<std::string> expected;
  for (int round = 0; round < rounds; ++round) {
    ASSERT_EQ(writers.round(), "") << "round " << round;
    for (int w = 0; w < processes; ++w)
      expected.insert("w" + std::to_string(w) + "-" + std::to_string(round));
    std::set<std::string> missing;
    const auto kept = titlesIn(writers.settingsFolder() / "snippets.json");
    std::ranges::set_difference(expected, kept, std::inserter(missing, missing.end()));
    EXPECT_TRUE(missing.empty()) << "round " << round << ": " << missing.size()
                                 << " snippets are gone from the file, " << *missing.begin();
  }
  // Each program follows the file to the same library.
  for (const auto& held : writers.finish())
    EXPECT_EQ(held, "snippets " + std::to_string(processes * rounds));
}

}  // namespace
}  // namespace orlune::snippets
