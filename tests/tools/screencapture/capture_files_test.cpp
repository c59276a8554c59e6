/*
 * Checks how screenshot files get their names, which folder they go into, and how they are
 * written. Names come from a broken-down local time and an optional number. The folder is chosen
 * from an environment value, a user-dirs setting and the home directory, in that order. Saving
 * creates the missing folders and picks a free name.
 */
#include "tools/screencapture/capture_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/atomic_file.h"
#include "support/temp_folder.h"

namespace orlune::screencapture {
namespace {
namespace fs = std::filesystem;

// Keeps the permission, setuid, setgid and sticky bits. A failed stat yields 0, which never
// matches an expected mode.
unsigned modeOf(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// tm_year counts from 1900 and tm_mon from zero, so 2 means March.
TEST(CaptureFiles, NamesCarryTheLocalTimeAndANumberWhenTaken) {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 7;
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_sec = 3;
  EXPECT_EQ(screenshotFileName(t), "Screenshot from 2026-03-07 09-05-03.png");
  EXPECT_EQ(screenshotFileName(t, 2), "Screenshot from 2026-03-07 09-05-03 (2).png");
}

TEST(CaptureFiles, ThePicturesFolderComesFromTheVariableTheSettingsOrHome) {
  // An absolute variable wins. Relative or empty values in the variable, settings or home are
  // passed over, and without an absolute home the result is an empty path.
  struct Case {
    const char* variable;
    std::optional<std::string> userDirs;
    const char* home;
    fs::path expected;
  } cases[] = {
      {"/data/pics", "/home/u/Bilder", "/home/u", "/data/pics/Screenshots"},
      {"pics", "/home/u/Bilder", "/home/u", "/home/u/Bilder/Screenshots"},
      {"", std::nullopt, "/home/u", "/home/u/Pictures/Screenshots"},
      {nullptr, "relative", "/home/u", "/home/u/Pictures/Screenshots"},
      {nullptr, std::nullopt, nullptr, ""},
      {nullptr, std::nullopt, "home", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(screenshotsFolder(c.variable, c.userDirs, c.home), c.expected)
        << (c.variable ? c.variable : "(none)");
}

TEST(CaptureFiles, SavingMakesPrivateFoldersAndNeverReplacesAFile) {
  testing::TempFolder folder;
  const fs::path pictures = folder / "Pictures", shots = pictures / "Screenshots";
  // Both saves use the same timestamp, so the second collides with the first and must take the "
  // (2)" name.
  const std::time_t when = 1'800'000'000;
  auto first = saveScreenshot(shots, "first", when);
  ASSERT_TRUE(first.path) << first.error;
  EXPECT_EQ(modeOf(pictures), 0700u);
  EXPECT_EQ(modeOf(shots), 0700u);
  EXPECT_EQ(modeOf(*first.path), 0600u);
  auto second = saveScreenshot(shots, "second", when);
  ASSERT_TRUE(second.path) << second.error;
  EXPECT_NE(*second.path, *first.path);
  EXPECT_NE(second.path->filename().string().find(" (2).png"), std::string::npos);
  EXPECT_EQ(platform::readWholeFile(*first.path).contents, "first");
  EXPECT_EQ(platform::readWholeFile(*second.path).contents, "second");
}

TEST(CaptureFiles, AnExistingPicturesFolderKeepsItsModeAndAFileInTheWayFails) {
  testing::TempFolder folder;
  const fs::path pictures = folder / "Pictures";
  fs::create_directory(pictures);
  ::chmod(pictures.c_str(), 0755);
  // The folder already existed, so saving only creates Screenshots inside it and leaves its 0755
  // mode alone.
  ASSERT_TRUE(saveScreenshot(pictures / "Screenshots", "png", 0).path);
  EXPECT_EQ(modeOf(pictures), 0755u);

  std::ofstream(folder / "file") << "x";
  // A regular file stands where a folder is needed, so saving fails, and the error names the
  // blocking path.
  auto blocked = saveScreenshot(folder / "file" / "Screenshots", "png", 0);
  EXPECT_FALSE(blocked.path);
  EXPECT_NE(blocked.error.find("file"), std::string::npos) << blocked.error;
}

}  // namespace
}  // namespace orlune::screencapture
