#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/paths.h"
#include "snippets/snippet_store.h"
#include "support/sim_fixture.h"
#include "support/temp_folder.h"

namespace orlune::snippets {
namespace {

namespace fs = std::filesystem;

class SnippetStoreStart : public testing::SimDesktopTest {
 protected:
  testing::TempFolder home;
  testing::ScopedEnv xdg{"XDG_DATA_HOME", home.path().string()};
};

// The library's copy in the data folder is written atomically: a write that was killed
// leaves its temporary, which the next start removes.
TEST_F(SnippetStoreStart, RemovesTemporariesOfInterruptedCopies) {
  // The running program's data folder: the simulated desktop's own.
  fs::path folder = desktop.folders.dataFolder();
  ASSERT_FALSE(platform::paths::ensurePrivateFolder(folder));
  std::ofstream(folder / ".snippets.json.tmp-Qw12Er") << "[{\"id\":";
  std::ofstream(folder / "snippets.json.unreadable-20260101T000000Z") << "kept";

  SnippetStore store(desktop.defaults);

  EXPECT_FALSE(fs::exists(folder / ".snippets.json.tmp-Qw12Er"));
  EXPECT_TRUE(fs::exists(folder / "snippets.json.unreadable-20260101T000000Z"));
}

}  // namespace
}  // namespace orlune::snippets
