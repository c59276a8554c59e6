// Stored files and folders kept elsewhere through a symbolic link: the user's own links
// are followed and written through, and stay links; any other is refused, saying why.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "support/temp_folder.h"

using namespace orlune::platform;
using orlune::testing::fileMode;
using orlune::testing::namesIn;
using orlune::testing::TempFolder;
namespace fs = std::filesystem;

namespace {

// Someone other than the user running the tests.
const uid_t stranger = ::getuid() + 4321;

void touch(const fs::path& path, const std::string& contents = "theirs") {
  std::ofstream(path, std::ios::binary) << contents;
  ::chmod(path.c_str(), 0600);
}

fs::path folderIn(const fs::path& path, mode_t mode = 0700) {
  fs::create_directories(path);
  ::chmod(path.c_str(), mode);
  return path;
}

// A dotfiles folder of the user's and the program's place, each private.
struct Places {
  TempFolder root;
  fs::path dots = folderIn(root / "dots");
  fs::path home = folderIn(root / "home");
};

struct LinkCase {
  const char* name;
  FileKind kind;
  // Makes the link at home/"link" and gives where it should lead.
  std::function<fs::path(Places&)> make;
  // Empty when the link is followed; else words the refusal holds.
  std::string refusal;
};

}  // namespace

TEST(LinkedFiles, OnlyTheUsersOwnPrivatePlacesAreFollowed) {
  const std::vector<LinkCase> cases = {
      {"own file", FileKind::regularFile,
       [](Places& p) {
         touch(p.dots / "f");
         fs::create_symlink(p.dots / "f", p.home / "link");
         return p.dots / "f";
       },
       ""},
      {"own folder, relative, through ..", FileKind::folder,
       [](Places& p) {
         folderIn(p.dots / "d", 0755);
         fs::create_symlink("../dots/d", p.home / "link");
         return p.home / "../dots/d";
       },
       ""},
      {"chain of own links", FileKind::regularFile,
       [](Places& p) {
         touch(p.dots / "f");
         fs::create_symlink(p.dots / "f", p.dots / "middle");
         fs::create_symlink(p.dots / "middle", p.home / "link");
         return p.dots / "f";
       },
       ""},
      {"to nothing, in an own folder", FileKind::regularFile,
       [](Places& p) {
         fs::create_symlink(p.dots / "later", p.home / "link");
         return p.dots / "later";
       },
       ""},
      {"to nothing, in no folder", FileKind::folder,
       [](Places& p) {
         fs::create_symlink(p.dots / "gone/d", p.home / "link");
         return p.dots / "gone/d";
       },
       "whose folder does not exist"},
      {"someone else's file", FileKind::regularFile,
       [](Places& p) {
         touch(p.dots / "f");
         EXPECT_EQ(::chown((p.dots / "f").c_str(), stranger, -1), 0);
         fs::create_symlink(p.dots / "f", p.home / "link");
         return p.dots / "f";
       },
       "which is not yours"},
      {"a file the group may write", FileKind::regularFile,
       [](Places& p) {
         touch(p.dots / "f");
         ::chmod((p.dots / "f").c_str(), 0620);
         fs::create_symlink(p.dots / "f", p.home / "link");
         return p.dots / "f";
       },
       "which others may write"},
      {"a folder anyone may write", FileKind::folder,
       [](Places& p) {
         folderIn(p.dots / "d", 0777);
         fs::create_symlink(p.dots / "d", p.home / "link");
         return p.dots / "d";
       },
       "which others may write"},
      {"an own file in a folder others may write", FileKind::regularFile,
       [](Places& p) {
         folderIn(p.dots / "open", 01777);
         touch(p.dots / "open/f");
         fs::create_symlink(p.dots / "open/f", p.home / "link");
         return p.dots / "open/f";
       },
       "in a folder that others may write"},
      {"an own file in someone else's folder", FileKind::regularFile,
       [](Places& p) {
         folderIn(p.dots / "theirs");
         touch(p.dots / "theirs/f");
         EXPECT_EQ(::chown((p.dots / "theirs").c_str(), stranger, -1), 0);
         fs::create_symlink(p.dots / "theirs/f", p.home / "link");
         return p.dots / "theirs/f";
       },
       "in a folder that is not yours"},
      {"a chain through a folder others may write", FileKind::regularFile,
       [](Places& p) {
         touch(p.dots / "f");
         folderIn(p.dots / "open", 0777);
         fs::create_symlink(p.dots / "f", p.dots / "open/middle");
         fs::create_symlink(p.dots / "open/middle", p.home / "link");
         return p.dots / "open/middle";
       },
       "in a folder that others may write"},
      {"a file where a folder belongs", FileKind::folder,
       [](Places& p) {
         touch(p.dots / "f");
         fs::create_symlink(p.dots / "f", p.home / "link");
         return p.dots / "f";
       },
       "which is not a folder"},
      {"a folder where a file belongs", FileKind::regularFile,
       [](Places& p) {
         folderIn(p.dots / "d");
         fs::create_symlink(p.dots / "d", p.home / "link");
         return p.dots / "d";
       },
       "which is not a regular file"},
      {"a loop", FileKind::regularFile,
       [](Places& p) {
         fs::create_symlink(p.home / "link", p.dots / "back");
         fs::create_symlink(p.dots / "back", p.home / "link");
         return fs::path();
       },
       "too many links"},
  };
  for (const auto& c : cases) {
    Places places;
    const fs::path end = c.make(places);
    auto target = followOwnLink(places.home / "link", c.kind);
    if (c.refusal.empty()) {
      EXPECT_TRUE(target.followable()) << c.name << ": " << target.refusal;
      EXPECT_EQ(target.path, end) << c.name;
    } else {
      EXPECT_NE(target.refusal.find(c.refusal), std::string::npos)
          << c.name << ": " << target.refusal;
    }
  }
  // What is not a link is used as it is.
  Places places;
  EXPECT_TRUE(followOwnLink(places.home / "absent", FileKind::regularFile).followable());
}

// The file at the link's end gets the new contents; its temporary lies beside it, so the
// rename stays within one folder; the link stays a link.
TEST(LinkedFiles, WritesGoThroughTheUsersOwnLinkAndKeepIt) {
  Places p;
  touch(p.dots / "settings.json", "old");
  fs::create_symlink("../dots/settings.json", p.home / "settings.json");
  fs::create_symlink(p.dots / "new.json", p.home / "new.json");  // not made yet

  ASSERT_TRUE(writeFileAtomically(p.home / "settings.json", "new").ok());
  ASSERT_TRUE(writeFileAtomically(p.home / "new.json", "made").ok());
  EXPECT_TRUE(fs::is_symlink(p.home / "settings.json"));
  EXPECT_TRUE(fs::is_symlink(p.home / "new.json"));
  EXPECT_EQ(readWholeFile(p.dots / "settings.json").contents, "new");
  EXPECT_EQ(readWholeFile(p.dots / "new.json").contents, "made");
  EXPECT_EQ(fileMode(p.dots / "settings.json"), 0600u);
  EXPECT_EQ(readWholeFile(p.home / "settings.json", Links::followOwn).contents, "new");
  EXPECT_EQ(namesIn(p.dots), (std::vector<std::string>{"new.json", "settings.json"}));

  // A killed write's temporary lies beside the link's end; start-up clears it there.
  touch(p.dots / ".settings.json.tmp-Ab12Cd", "partial");
  EXPECT_EQ(removeLeftoverTemporaries(p.home / "settings.json"), 1u);
  EXPECT_EQ(namesIn(p.dots), (std::vector<std::string>{"new.json", "settings.json"}));
}

// A link to someone else's file is neither read, nor written through, nor replaced by a
// followed write; a write that refuses links replaces the link and leaves its end alone.
TEST(LinkedFiles, OtherLinksAreNotReadNorWrittenThrough) {
  Places p;
  touch(p.dots / "theirs", "theirs");
  ASSERT_EQ(::chown((p.dots / "theirs").c_str(), stranger, -1), 0);
  fs::create_symlink(p.dots / "theirs", p.home / "settings.json");

  auto read = readWholeFile(p.home / "settings.json", Links::followOwn);
  EXPECT_EQ(read.status, ReadStatus::failed);
  EXPECT_TRUE(read.contents.empty());
  EXPECT_NE(read.linkRefusal.find("which is not yours"), std::string::npos) << read.linkRefusal;

  auto written = writeFileAtomically(p.home / "settings.json", "mine");
  EXPECT_FALSE(written.ok());
  EXPECT_NE(written.description().find("could not follow the link to "), std::string::npos)
      << written.description();
  EXPECT_TRUE(fs::is_symlink(p.home / "settings.json"));
  EXPECT_EQ(namesIn(p.home), std::vector<std::string>{"settings.json"});

  // An image file of the program's: a link in its place is replaced, never followed, even
  // to a file of the user's own.
  touch(p.dots / "mine.png", "mine");
  fs::create_symlink(p.dots / "mine.png", p.home / "image.png");
  ASSERT_TRUE(writeFileAtomically(p.home / "image.png", "png", Links::refuse).ok());
  EXPECT_FALSE(fs::is_symlink(p.home / "image.png"));
  EXPECT_EQ(readWholeFile(p.dots / "mine.png").contents, "mine");
  EXPECT_EQ(readWholeFile(p.dots / "theirs").contents, "theirs");
}

// The program's folder as a link to the user's own folder is used, made when missing and
// kept private; a link to a folder that others may write goes aside, and the log says why.
TEST(LinkedFiles, AFolderLinkIsFollowedToTheUsersOwnFolderOnly) {
  Places p;
  folderIn(p.dots / "orlune", 0755);
  fs::create_symlink("../dots/orlune", p.home / "orlune");
  EXPECT_FALSE(paths::ensurePrivateFolder(p.home / "orlune"));
  EXPECT_TRUE(fs::is_symlink(p.home / "orlune"));
  EXPECT_EQ(fileMode(p.dots / "orlune"), 0700u);

  fs::create_symlink(p.dots / "fresh", p.home / "fresh");
  EXPECT_FALSE(paths::ensurePrivateFolder(p.home / "fresh"));
  EXPECT_TRUE(fs::is_symlink(p.home / "fresh"));
  EXPECT_EQ(fileMode(p.dots / "fresh"), 0700u);

  folderIn(p.dots / "open", 0777);
  fs::create_symlink(p.dots / "open", p.home / "open");
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(paths::ensurePrivateFolder(p.home / "open"));
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(fs::is_symlink(p.home / "open"));
  EXPECT_EQ(fileMode(p.home / "open"), 0700u);
  EXPECT_EQ(fileMode(p.dots / "open"), 0777u);
  EXPECT_NE(said.find("folder " + (p.home / "open").string() + " is a symbolic link to " +
                      (p.dots / "open").string() + ", which others may write; moved to " +
                      (p.home / "open.unreadable-").string()),
            std::string::npos)
      << said;
}
