/*
 * Tests AppCatalog, which scans a list of root folders for application bundles and keeps them
 * sorted by name. The first group runs against the simulated file system, then real folders read
 * through the Linux file system and each bundle's Info.plist, and last the desktop entries of a
 * Linux session. The rules pinned down are these: the first root to give an identifier keeps it,
 * and one level of subfolders below a root is searched. Names fall back from display name to
 * bundle name to file name, and without an identifier the path takes its place. reload rescans,
 * and revision moves only when the resulting list differs.
 */
#include "launcher/app_catalog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/bundle_directory.h"
#include "platform/linux/desktop_entries.h"
#include "platform/linux/linux_file_system.h"
#include "platform/services.h"
#include "support/sim_fixture.h"
#include "support/temp_folder.h"

namespace orlune::launcher {
namespace {

// Collects the names in catalog order, so a test can compare ordering with one vector.
std::vector<std::string> names(const AppCatalog& catalog) {
  std::vector<std::string> out;
  for (const auto& app : catalog.apps()) out.push_back(app.name);
  return out;
}

class AppCatalogTest : public testing::SimDesktopTest {
 protected:
  platform::sim::SimFileSystem& files = desktop.files;
  // The simulated home folder, which is where the last default root is expected to point.
  std::string home = std::string(platform::sim::SimFileSystem::defaultHome);
};

TEST_F(AppCatalogTest, TheFirstRootWithAnIdentifierWinsAndUtilitiesAreFoundOneLevelDown) {
  files.installApplication("Atlas", "com.example.atlas", "/Applications");
  // Same identifier under a later root, so it is dropped: /Applications is scanned before the home
  // folder.
  files.installApplication("Atlas Copy", "com.example.atlas", home + "/Applications");
  files.installApplication("Console", "com.example.console", "/Applications/Utilities");
  // Two folder levels below the root, which is deeper than the scan goes, so it is never found.
  files.installApplication("Deep", "com.example.deep", "/Applications/Tools/More");

  AppCatalog catalog;
  ASSERT_EQ(catalog.apps().size(), 2u);
  EXPECT_EQ(catalog.apps()[0],
            (LaunchableApp{"com.example.atlas", "Atlas", "/Applications/Atlas.app"}));
  EXPECT_EQ(catalog.apps()[1].path, "/Applications/Utilities/Console.app");
}

TEST_F(AppCatalogTest, SkipsDotEntriesAndCapitalisedExtensionsAtBothLevels) {
  files.installApplication(".Hidden", "com.example.hidden", "/Applications");
  // A dot-named subfolder is not looked into, so the bundle inside it is missed.
  files.installApplication("Secret", "com.example.secret", "/Applications/.private");
  // Dot entries are skipped one level down too, not only directly under the root.
  files.installApplication(".Inner", "com.example.inner", "/Applications/Games");
  files.addBundle("/Applications/Loud.APP", {{"CFBundleName", "Loud"}});
  files.addBundle("/Applications/Loud.APP/Inner.app", {{"CFBundleName", "Inner"}});
  files.installApplication("Chess", "com.example.chess", "/Applications/Games");

  AppCatalog catalog;
  // The capitalised bundle is a plain folder looked into once.
  EXPECT_EQ(names(catalog), (std::vector<std::string>{"Chess", "Inner"}));
}

TEST_F(AppCatalogTest, NamesComeFromDisplayNameThenBundleNameThenFileName) {
  // The display name wins over the bundle name when both are strings.
  files.addBundle("/Applications/A.app", {{"CFBundleDisplayName", "Alpha Display"},
                                          {"CFBundleName", "Alpha"},
                                          {"CFBundleIdentifier", "com.example.a"}});
  files.addBundle("/Applications/B.app",
                  {{"CFBundleName", "Beta"}, {"CFBundleDisplayName", platform::Value(7)}});
  // A bundle with no keys falls back to its file name without the extension.
  files.addBundle("/Applications/Gamma.app", {});
  // An empty bundle name is kept as the name rather than falling through to the file name, so it
  // sorts first.
  files.addBundle("/Applications/Empty.app", {{"CFBundleName", ""}});
  files.addFile("/Applications/Plain.app");  // not a folder: no bundle opens

  AppCatalog catalog;
  ASSERT_EQ(catalog.apps().size(), 5u);
  // Five apps: the empty name first, then the rest case-insensitively by name.
  EXPECT_EQ(names(catalog),
            (std::vector<std::string>{"", "Alpha Display", "Beta", "Gamma", "Plain"}));
  // Without an identifier the path stands for it.
  EXPECT_EQ(catalog.apps()[3].id, "/Applications/Gamma.app");
  EXPECT_EQ(catalog.apps()[4].id, "/Applications/Plain.app");
}

TEST_F(AppCatalogTest, SortsCaseInsensitivelyAndKeepsScanOrderForEqualNames) {
  files.installApplication("Zoom", "com.example.zoom", "/Applications");
  files.installApplication("zebra", "com.example.zebra", "/Applications");
  files.addBundle("/Applications/x1.app", {{"CFBundleName", "Same"}, {"CFBundleIdentifier", "b"}});
  // Same and same compare equal ignoring case; they stay in scan order even though their
  // identifiers run the other way, which shows the sort is stable.
  files.addBundle("/Applications/x2.app", {{"CFBundleName", "same"}, {"CFBundleIdentifier", "a"}});

  AppCatalog catalog;
  EXPECT_EQ(names(catalog), (std::vector<std::string>{"Same", "same", "zebra", "Zoom"}));
}

TEST_F(AppCatalogTest, UnreadableRootsAreSkippedAndReloadSeesChanges) {
  files.installApplication("Atlas", "com.example.atlas", "/Applications");
  files.installApplication("Quill", "com.example.quill", "/System/Applications");
  // An unreadable root is skipped while the remaining roots are still scanned.
  files.setUnreadable("/Applications", true);
  AppCatalog catalog;
  EXPECT_EQ(names(catalog), (std::vector<std::string>{"Quill"}));

  files.setUnreadable("/Applications", false);
  files.remove("/System/Applications/Quill.app");
  auto before = catalog.revision();
  catalog.reload();
  EXPECT_EQ(names(catalog), (std::vector<std::string>{"Atlas"}));
  // The list changed (Atlas in, Quill out), so the revision must have grown.
  EXPECT_GT(catalog.revision(), before);
}

// The revision tells holders of prepared names to prepare them again: it moves with any
// change of the list, and only then.
TEST_F(AppCatalogTest, TheRevisionMovesOnlyWhenAScanChangesTheList) {
  files.installApplication("Atlas", "com.example.atlas", "/Applications");
  AppCatalog catalog;
  auto revision = catalog.revision();
  catalog.reload();
  // Two rescans of an unchanged folder leave the revision where it was.
  catalog.reload();
  EXPECT_EQ(catalog.revision(), revision);

  // Another name under the same identifier and path is a change too.
  files.addBundle("/Applications/Atlas.app",
                  {{"CFBundleName", "Atlas Two"}, {"CFBundleIdentifier", "com.example.atlas"}});
  catalog.reload();
  EXPECT_EQ(names(catalog), std::vector<std::string>{"Atlas Two"});
  EXPECT_GT(catalog.revision(), revision);
  revision = catalog.revision();
  catalog.reload();
  EXPECT_EQ(catalog.revision(), revision);

  // Emptying the list is a change as well.
  files.remove("/Applications/Atlas.app");
  catalog.reload();
  EXPECT_TRUE(catalog.apps().empty());
  EXPECT_GT(catalog.revision(), revision);
}

TEST_F(AppCatalogTest, DefaultRootsEndWithTheHomeApplicationsFolder) {
  auto roots = AppCatalog::defaultSearchRoots();
  // Six roots: /Applications first, the home Applications folder last.
  ASSERT_EQ(roots.size(), 6u);
  EXPECT_EQ(roots.front(), "/Applications");
  EXPECT_EQ(roots[4], "/System/Library/CoreServices/Applications");
  EXPECT_EQ(roots.back(), home + "/Applications");
}

// Real folders, read through the Linux file system and each bundle's Info.plist.
class RealAppCatalogTest : public ::testing::Test {
 protected:
  // previous is saved before install so the destructor can restore it. The pointers refer to
  // members declared earlier, which are still alive for as long as these services stay installed.
  RealAppCatalogTest() {
    services.fileSystem = &fileSystem;
    services.applicationDirectory = &bundles;
    previous = platform::services();
    platform::install(services);
  }
  // The destructor body runs before the members are destroyed, so the earlier services are back in
  // place before fileSystem and bundles go away.
  ~RealAppCatalogTest() override { platform::install(previous); }

  // An empty plist leaves a bundle folder with no Info.plist at all.
  void makeBundle(const std::filesystem::path& bundle, const std::string& plist) {
    std::filesystem::create_directories(bundle / "Contents");
    if (plist.empty()) return;
    std::ofstream(bundle / "Contents" / "Info.plist") << plist;
  }

  testing::TempFolder folder;
  platform::linux_desktop::LinuxFileSystem fileSystem;
  platform::BundleDirectory bundles;
  platform::Services services;
  platform::Services previous;
};

// Wraps the given key and value pairs in the XML property list header and root dict.
std::string plist(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\"><dict>" +
         body + "</dict></plist>\n";
}

TEST_F(RealAppCatalogTest, ReadsBundlesFromInfoPlistFiles) {
  auto root1 = folder / "one";
  auto root2 = folder / "two";
  // Integer and nested array values among the keys must not stop the string keys from being read,
  // and the escaped ampersand comes back decoded.
  makeBundle(root1 / "Editor.app",
             plist("<key>CFBundleIdentifier</key><string>org.example.editor</string>"
                   "<key>CFBundleVersion</key><integer>3</integer>"
                   "<key>LSItems</key><array><dict><key>a</key><true/></dict></array>"
                   "<key>CFBundleName</key><string>Editor &amp; Co</string>"));
  makeBundle(root1 / "Sub" / "Viewer.app",
             plist("<key>CFBundleDisplayName</key><string>Viewer</string>"));
  // Content that is not an XML property list is not read, so the bundle falls back to its file
  // name and its path.
  makeBundle(root1 / "Broken.app", "bplist00 binary is not read");
  // Two levels below the root, so it is never reached.
  makeBundle(root1 / "Sub" / "Deeper" / "Lost.app", plist(""));
  // Same identifier as Editor under the first root, so it is dropped.
  makeBundle(root2 / "Editor2.app",
             plist("<key>CFBundleIdentifier</key><string>org.example.editor</string>"));
  std::filesystem::create_directories(folder / "two" / ".hidden.app");

  // The missing root in the middle is skipped without stopping the scan of the third.
  AppCatalog catalog({root1.string(), (folder / "missing").string(), root2.string()});
  // Three apps: Broken, Editor and Viewer, sorted by name.
  ASSERT_EQ(catalog.apps().size(), 3u);
  EXPECT_EQ(catalog.apps()[0].name, "Broken");
  EXPECT_EQ(catalog.apps()[0].id, (root1 / "Broken.app").string());
  EXPECT_EQ(catalog.apps()[1],
            (LaunchableApp{"org.example.editor", "Editor & Co", (root1 / "Editor.app").string()}));
  EXPECT_EQ(catalog.apps()[2].name, "Viewer");
  EXPECT_EQ(catalog.apps()[2].id, (root1 / "Sub" / "Viewer.app").string());
}

// A Linux session: desktop entries in the user's data folder and a system one.
TEST(DesktopEntryAppCatalogTest, ListsTheSessionsApplicationsByName) {
  testing::TempFolder folder;
  // Each ScopedEnv sets a variable for this test only; the nullopt one is removed for the
  // duration.
  testing::ScopedEnv dataHome("XDG_DATA_HOME", (folder / "home").string());
  testing::ScopedEnv dataDirs("XDG_DATA_DIRS", (folder / "system").string());
  testing::ScopedEnv desktop("XDG_CURRENT_DESKTOP", std::nullopt);
  auto write = [](const std::filesystem::path& file, const std::string& name) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "[Desktop Entry]\nType=Application\nExec=true\nName=" << name << "\n";
  };
  // The same desktop file name appears in the user folder and the system folder: the user's entry
  // wins, with its name and path.
  const auto mine = folder / "home" / "applications" / "org.example.Atlas.desktop";
  write(mine, "atlas");
  write(folder / "system" / "applications" / "org.example.Atlas.desktop", "System Atlas");
  write(folder / "system" / "applications" / "quill.desktop", "Quill");

  platform::linux_desktop::DesktopEntryDirectory entries;
  platform::Services services;
  services.applicationDirectory = &entries;
  auto previous = platform::services();
  platform::install(services);
  // The catalog scans while these services are installed; its list is still readable after the
  // previous services are restored.
  AppCatalog catalog;
  platform::install(previous);

  ASSERT_EQ(catalog.apps().size(), 2u);
  // The identifier is the desktop file name, and the lowercase atlas sorts before Quill because
  // the sort ignores case.
  EXPECT_EQ(catalog.apps()[0],
            (LaunchableApp{"org.example.Atlas.desktop", "atlas", mine.string()}));
  EXPECT_EQ(catalog.apps()[1].name, "Quill");
}

}  // namespace
}  // namespace orlune::launcher
