#include "platform/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/temp_folder.h"

using namespace orlune::platform;
using orlune::testing::fileMode;
using orlune::testing::ScopedEnv;
using orlune::testing::TempFolder;

TEST(Paths, FoldersFollowTheXdgVariablesElseTheHomeFolder) {
  TempFolder tmp;
  ScopedEnv home("HOME", tmp.path().string());
  {
    ScopedEnv config("XDG_CONFIG_HOME", "/x/config");
    ScopedEnv data("XDG_DATA_HOME", "/x/data");
    ScopedEnv cache("XDG_CACHE_HOME", "/x/cache");
    EXPECT_EQ(paths::configFolder(), "/x/config/orlune");
    EXPECT_EQ(paths::dataFolder(), "/x/data/orlune");
    EXPECT_EQ(paths::cacheFolder(), "/x/cache/orlune");
  }
  // Unset, empty or relative values fall back to the home folder.
  ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
  ScopedEnv data("XDG_DATA_HOME", "");
  ScopedEnv cache("XDG_CACHE_HOME", "relative/cache");
  EXPECT_EQ(paths::configFolder(), tmp.path() / ".config/orlune");
  EXPECT_EQ(paths::dataFolder(), tmp.path() / ".local/share/orlune");
  EXPECT_EQ(paths::cacheFolder(), tmp.path() / ".cache/orlune");
}

TEST(Paths, TemporaryFolderIsTheUsersRuntimeFolderElseTheCache) {
  TempFolder tmp;
  ScopedEnv home("HOME", tmp.path().string());
  ScopedEnv cache("XDG_CACHE_HOME", std::nullopt);
  {
    ScopedEnv runtime("XDG_RUNTIME_DIR", "/run/user/1000");
    EXPECT_EQ(paths::temporaryFolder(), "/run/user/1000/orlune");
  }
  for (const char* unusable : {"", "run/user"}) {
    ScopedEnv runtime("XDG_RUNTIME_DIR", unusable);
    EXPECT_EQ(paths::temporaryFolder(), tmp.path() / ".cache/orlune/tmp") << unusable;
  }
}

TEST(Paths, PrivateFoldersAreCreatedWithMode0700) {
  TempFolder tmp;
  auto folder = tmp / "a/b/orlune";
  EXPECT_FALSE(paths::ensurePrivateFolder(folder));
  EXPECT_EQ(fileMode(tmp / "a"), 0700u);
  EXPECT_EQ(fileMode(folder), 0700u);
  // Again: nothing to do, no error.
  EXPECT_FALSE(paths::ensurePrivateFolder(folder));

  auto open = tmp / "open";
  ASSERT_EQ(::mkdir(open.c_str(), 0755), 0);
  EXPECT_FALSE(paths::ensurePrivateFolder(open));
  EXPECT_EQ(fileMode(open), 0700u);
}

TEST(Paths, FolderCreationFailsOnAFileOrAnEmptyPath) {
  TempFolder tmp;
  auto file = tmp / "file";
  std::FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_TRUE(f);
  std::fclose(f);
  EXPECT_TRUE(paths::ensurePrivateFolder(file));
  EXPECT_TRUE(paths::ensurePrivateFolder(file / "below"));
  EXPECT_TRUE(paths::ensurePrivateFolder({}));
}

// A folder that refuses links (one the program fills and empties): what a link in its
// place points at is neither narrowed nor used, even a folder of the user's own. The link
// goes aside and a private folder of our own takes its place.
TEST(Paths, ALinkInPlaceOfAFolderThatRefusesLinksIsSetAsideNotFollowed) {
  TempFolder tmp;
  TempFolder elsewhere;
  ASSERT_EQ(::chmod(elsewhere.path().c_str(), 0755), 0);
  auto folder = tmp / "orlune";
  std::filesystem::create_symlink(elsewhere.path(), folder);

  EXPECT_FALSE(paths::ensurePrivateFolder(folder, Links::refuse));
  EXPECT_EQ(fileMode(elsewhere.path()), 0755u);
  EXPECT_FALSE(std::filesystem::is_symlink(folder));
  EXPECT_EQ(fileMode(folder), 0700u);
  int links = 0;
  for (const auto& e : std::filesystem::directory_iterator(tmp.path())) {
    if (!e.path().filename().string().starts_with("orlune.unreadable-")) continue;
    ++links;
    EXPECT_EQ(std::filesystem::read_symlink(e.path()), elsewhere.path());
  }
  EXPECT_EQ(links, 1);

  // A link to something that is not a folder goes aside the same way.
  auto toFile = tmp / "file-link";
  std::filesystem::create_symlink(tmp / "nothing-there", toFile);
  EXPECT_FALSE(paths::ensurePrivateFolder(toFile, Links::refuse));
  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::symlink_status(toFile)));
}
