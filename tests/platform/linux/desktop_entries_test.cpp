/*
 * Runs DesktopEntryDirectory against private XDG data folders built inside a temporary folder. The
 * folder holds a user folder and two system folders, in that order. The fixture's ScopedEnv
 * members set the session variables and restore them when the test ends, so the results do not
 * depend on the machine's desktop or language. The tests cover root order, which entries get
 * listed, ids taken from subfolders, the lookup of running windows by class, instance and program,
 * when lookups see new files, icons, and installedEntry.
 */
#include "platform/linux/desktop_entries.h"

#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>

#include "support/temp_folder.h"

namespace orlune::platform::linux_desktop {
namespace {
namespace fs = std::filesystem;

// A private session: the user's data folder and two system ones, all in a test folder.
class DesktopEntriesTest : public ::testing::Test {
 protected:
  // The ofstream is a temporary, so it is flushed and closed at the end of the statement, before
  // any scan reads the file.
  void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
  }
  // An application entry whose program exists, with the lines given after it.
  void entry(const fs::path& file, const std::string& lines) {
    // Every entry gets the header, Type=Application and an Exec line; the caller's lines are
    // appended after them.
    write(file, "[Desktop Entry]\nType=Application\nExec=true\n" + lines);
  }
  // user, system and vendor build paths under XDG_DATA_HOME and the first and second XDG_DATA_DIRS
  // folders, which is also their order of precedence.
  fs::path user(const std::string& id) { return folder / "home" / "applications" / id; }
  fs::path system(const std::string& id) { return folder / "sys1" / "applications" / id; }
  fs::path vendor(const std::string& id) { return folder / "sys2" / "applications" / id; }

  // It must stay above the ScopedEnv members: members are built in declaration order and their
  // initializers read folder.
  testing::TempFolder folder;
  testing::ScopedEnv dataHome{"XDG_DATA_HOME", (folder / "home").string()};
  testing::ScopedEnv dataDirs{"XDG_DATA_DIRS",
                              (folder / "sys1").string() + ":" + (folder / "sys2").string()};
  // nullopt leaves the variable unset for the test.
  testing::ScopedEnv desktop{"XDG_CURRENT_DESKTOP", std::nullopt};
  testing::ScopedEnv language{"LANGUAGE", std::nullopt};
  testing::ScopedEnv allLocale{"LC_ALL", "C"};
  // Declared last, so it is built after the environment is set and destroyed before the
  // environment is restored.
  DesktopEntryDirectory directory;
};

TEST_F(DesktopEntriesTest, RootsFollowTheSessionFoldersInOrder) {
  // The roots are $XDG_DATA_HOME/applications, then each folder of XDG_DATA_DIRS in order.
  EXPECT_EQ(directory.defaultRoots(),
            (std::vector<std::string>{(folder / "home" / "applications").string(),
                                      (folder / "sys1" / "applications").string(),
                                      (folder / "sys2" / "applications").string()}));
  {
    // A relative XDG_DATA_HOME is expected to fall back to $HOME/.local/share. An XDG_DATA_DIRS
    // with only relative or empty parts is expected to fall back to /usr/local/share and
    // /usr/share. The inner scope restores the fixture's values afterwards.
    testing::ScopedEnv noHome("XDG_DATA_HOME", "relative/data");
    testing::ScopedEnv home("HOME", "/home/someone");
    testing::ScopedEnv noDirs("XDG_DATA_DIRS", "relative:");
    EXPECT_EQ(
        directory.defaultRoots(),
        (std::vector<std::string>{"/home/someone/.local/share/applications",
                                  "/usr/local/share/applications", "/usr/share/applications"}));
  }
}

TEST_F(DesktopEntriesTest, ListsWhatTheSessionsMenusWouldShow) {
  struct Case {
    const char* what;
    std::string userLines;    // the user's "atlas.desktop"; none when empty
    std::string systemLines;  // the system's "atlas.desktop"; none when empty
    const char* currentDesktop;
    const char* languageName;
    std::optional<std::string> listedName;  // absent: not listed
    // Defaults to true; only the case with a system entry alone sets it to false.
    bool fromUser = true;
  };
  const std::vector<Case> cases = {
      {"plain entry", "Name=Atlas\n", "", nullptr, nullptr, "Atlas"},
      {"hidden", "Name=Atlas\nHidden=true\n", "", nullptr, nullptr, std::nullopt},
      {"not for menus", "Name=Atlas\nNoDisplay=true\n", "", nullptr, nullptr, std::nullopt},
      {"only elsewhere", "Name=Atlas\nOnlyShowIn=KDE;\n", "", "GNOME", nullptr, std::nullopt},
      {"only elsewhere, no desktop", "Name=Atlas\nOnlyShowIn=KDE;\n", "", nullptr, nullptr,
       std::nullopt},
      {"only here, second of the desktops", "Name=Atlas\nOnlyShowIn=KDE;XFCE;\n", "", "ubuntu:XFCE",
       nullptr, "Atlas"},
      {"not here", "Name=Atlas\nNotShowIn=GNOME;\n", "", "ubuntu:GNOME", nullptr, std::nullopt},
      {"not elsewhere", "Name=Atlas\nNotShowIn=GNOME;\n", "", "KDE", nullptr, "Atlas"},
      {"the first desktop named decides", "Name=Atlas\nOnlyShowIn=KDE;\nNotShowIn=XFCE;\n", "",
       "KDE:XFCE", nullptr, "Atlas"},
      {"the user's entry shadows the system's", "Name=Mine\n", "Name=Theirs\n", nullptr, nullptr,
       "Mine"},
      {"a hidden user entry removes the system's", "Name=Mine\nHidden=true\n", "Name=Theirs\n",
       nullptr, nullptr, std::nullopt},
      {"a user entry not for menus still shadows", "Name=Mine\nNoDisplay=true\n", "Name=Theirs\n",
       nullptr, nullptr, std::nullopt},
      {"the system's alone", "", "Name=Theirs\n", nullptr, nullptr, "Theirs", false},
      {"localized name", "Name=Atlas\nName[de]=Weltatlas\n", "", nullptr, "de_DE", "Weltatlas"},
      {"no translation for the language", "Name=Atlas\nName[de]=Weltatlas\n", "", nullptr, "fr",
       "Atlas"},
      {"a link is no application", "", "", nullptr, nullptr, std::nullopt},
      {"its program is missing", "Name=Atlas\nTryExec=/nonexistent/orlune-atlas\n", "", nullptr,
       nullptr, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Both folders are cleared on each pass so one case's files never leak into the next; sys2 is
    // never written here and stays empty.
    fs::remove_all(folder / "home");
    fs::remove_all(folder / "sys1");
    if (!c.userLines.empty()) entry(user("atlas.desktop"), c.userLines);
    if (!c.systemLines.empty()) entry(system("atlas.desktop"), c.systemLines);
    // Written by hand because entry() always writes Type=Application.
    if (std::string(c.what) == "a link is no application")
      write(user("atlas.desktop"),
            "[Desktop Entry]\nType=Link\nName=Atlas\nURL=https://example.com\n");
    // Set inside the loop body, so each case's desktop and language are restored at the end of its
    // pass.
    testing::ScopedEnv current(
        "XDG_CURRENT_DESKTOP",
        c.currentDesktop ? std::optional<std::string>(c.currentDesktop) : std::nullopt);
    testing::ScopedEnv lang(
        "LANGUAGE", c.languageName ? std::optional<std::string>(c.languageName) : std::nullopt);

    auto apps = directory.applications(directory.defaultRoots());
    if (!c.listedName) {
      // The streamed message is evaluated only when the assertion fails, that is when apps is not
      // empty, so front() is never called on an empty vector.
      EXPECT_TRUE(apps.empty()) << apps.front().name;
      continue;
    }
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps[0].id, "atlas.desktop");
    EXPECT_EQ(apps[0].name, *c.listedName);
    // The path must be the file that won the shadowing, not merely one with the same id.
    EXPECT_EQ(apps[0].path,
              (c.fromUser ? user("atlas.desktop") : system("atlas.desktop")).string());
  }
}

TEST_F(DesktopEntriesTest, SubFoldersPrefixTheIdAndEarlierRootsWin) {
  entry(vendor("kde/viewer.desktop"), "Name=Vendor Viewer\n");
  entry(system("kde-viewer.desktop"), "Name=System Viewer\n");
  entry(vendor("tools/deep/editor.desktop"), "Name=Editor\n");
  entry(system("notes.desktop"), "Name=Notes\n");
  entry(vendor("notes.desktop"), "Name=Vendor Notes\n");
  write(system("readme.txt"), "not an entry");
  // A folder linked into itself is looked into once.
  fs::create_directory_symlink(folder / "sys2" / "applications", vendor("loop"));

  // The symlink makes the vendor root contain itself; the test expects each entry to be found only
  // once.
  auto apps = directory.applications(directory.defaultRoots());
  std::vector<std::pair<std::string, std::string>> found;
  for (const auto& app : apps) found.emplace_back(app.id, app.name);
  EXPECT_EQ(found, (std::vector<std::pair<std::string, std::string>>{
                       {"kde-viewer.desktop", "System Viewer"},
                       {"notes.desktop", "Notes"},
                       {"tools-deep-editor.desktop", "Editor"}}));
}

// The cases imply this order: an exact StartupWMClass match beats an id match, and an id match in
// any case beats a StartupWMClass match in another case. So "beta" gives gamma but "BETA" gives
// beta. NoDisplay entries still match, while hidden ones and partial ids do not.
TEST_F(DesktopEntriesTest, NamesRunningApplicationsByWindowClassOrId) {
  entry(user("org.example.Editor.desktop"),
        "Name=Editor\nStartupWMClass=editor-main\nIcon=accessories-text-editor\n");
  entry(system("viewer.desktop"), "Name=Viewer\nNoDisplay=true\n");
  entry(system("beta.desktop"), "Name=Beta\n");
  entry(system("gamma.desktop"), "Name=Gamma\nStartupWMClass=beta\n");
  entry(system("gone.desktop"), "Name=Gone\nHidden=true\n");

  struct Case {
    const char* windowClass;
    std::optional<std::string> id;
  };
  const std::vector<Case> cases = {
      {"editor-main", "org.example.Editor.desktop"},
      {"Editor-Main", "org.example.Editor.desktop"},
      {"org.example.editor", "org.example.Editor.desktop"},
      {"org.example.Editor.desktop", "org.example.Editor.desktop"},
      {"Viewer", "viewer.desktop"},  // not in menus, still an application
      {"beta", "gamma.desktop"},     // a window class beats a file name
      {"BETA", "beta.desktop"},      // ... but only as written
      {"gone", std::nullopt},
      {"org.example", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.windowClass);
    auto app = directory.applicationForWindowClass(c.windowClass);
    ASSERT_EQ(app.has_value(), c.id.has_value());
    if (app) {
      EXPECT_EQ(app->id, *c.id);
    }
  }
  auto editor = directory.applicationForWindowClass("editor-main");
  ASSERT_TRUE(editor);
  // The whole record is compared: id, name, the entry's path and the Icon value as written.
  EXPECT_EQ(*editor, (InstalledApplication{"org.example.Editor.desktop", "Editor",
                                           user("org.example.Editor.desktop").string(),
                                           "accessories-text-editor"}));
}

TEST_F(DesktopEntriesTest, NamesRunningProgramsByTheLastPartOfTheIdElseByTheirProgram) {
  // Programs of the test's own on $PATH; "viewer-link" is a link to "viewer".
  const fs::path bin = folder / "bin";
  for (const char* program : {"pad", "viewer", "tool", "unlisted"}) {
    write(bin / program, "#!/bin/sh\n");
    // owner_all makes the scripts executable, so they count as programs found on PATH.
    fs::permissions(bin / program, fs::perms::owner_all);
  }
  fs::create_symlink(bin / "viewer", bin / "viewer-link");
  // bin is put first on PATH so the test's programs are found before any of the same name on the
  // system.
  testing::ScopedEnv path("PATH", bin.string() + ":" + std::getenv("PATH"));
  // Unlike entry(), this writes no Exec line of its own, so the entry's Exec decides which program
  // it runs.
  auto application = [&](const fs::path& file, const std::string& lines) {
    write(file, "[Desktop Entry]\nType=Application\n" + lines);
  };

  // As an editor installs itself: its entry names no window class, and its settings
  // entry, which sorts first, runs the same program.
  application(user("org.xfce.mousepad.desktop"), "Name=Mousepad\nExec=pad %U\n");
  application(user("org.xfce.mousepad-settings.desktop"), "Name=Settings\nExec=pad --prefs\n");
  entry(system("com.example.Notes.desktop"), "Name=Notes\nStartupWMClass=Jotter\n");
  entry(system("org.example.Jotter.desktop"), "Name=Jotter\n");
  // A helper out of the menus runs the viewer too, and sorts before its entry.
  application(system("a-viewer-opener.desktop"), "Name=Opener\nNoDisplay=true\nExec=viewer\n");
  application(system("org.example.Viewer.desktop"), "Name=Viewer\nExec=viewer-link %f\n");
  application(system("tool-helper.desktop"),
              "Name=Tool\nNoDisplay=true\nExec=" + (bin / "tool").string() + "\n");

  struct Case {
    const char* windowClass;
    const char* instance;
    std::string executable;
    std::optional<std::string> id;
  };
  // The expected ids show the precedence. First, the class or instance matched case-insensitively
  // against the last dotted part of an id. Second, a StartupWMClass match in any case. Last, the
  // resolved program, where a listed entry beats a NoDisplay one even when the NoDisplay one sorts
  // first, and an empty or unmatched input gives nothing.
  const std::vector<Case> cases = {
      // A name that matches wins over the program.
      {"Mousepad", "mousepad", (bin / "pad").string(), "org.xfce.mousepad.desktop"},
      {"Unknown", "MOUSEPAD", "", "org.xfce.mousepad.desktop"},
      // A window class the entry states, even in other case, comes before an id's part.
      {"jotter", "", "", "com.example.Notes.desktop"},
      {"Other", "xfce", "", std::nullopt},  // only the last part names the program
      // The program, through links on either side, in the menus before a helper.
      {"Window", "window", (bin / "viewer").string(), "org.example.Viewer.desktop"},
      {"Window", "", (bin / "viewer-link").string(), "org.example.Viewer.desktop"},
      {"", "", (bin / "tool").string(), "tool-helper.desktop"},
      {"Window", "", (bin / "unlisted").string(), std::nullopt},
      {"Window", "", (folder / "missing").string(), std::nullopt},
      {"", "", "", std::nullopt},
  };
  for (const auto& c : cases) {
    // All three inputs go into the trace because several cases share the same window class.
    SCOPED_TRACE(std::string(c.windowClass) + " " + c.instance + " " + c.executable);
    auto app = directory.applicationForWindow(c.windowClass, c.instance, c.executable);
    ASSERT_EQ(app.has_value(), c.id.has_value());
    if (app) {
      EXPECT_EQ(app->id, *c.id);
    }
  }
}

TEST_F(DesktopEntriesTest, TheLookupSeesTheEntriesOfTheLatestScan) {
  // The first lookup makes a scan, and later lookups reuse it until applications() scans again.
  auto editor = [&] { return directory.applicationForWindowClass("editor"); };
  EXPECT_FALSE(editor());
  entry(user("editor.desktop"), "Name=Editor\n");
  EXPECT_FALSE(editor()) << "looked up in the scan made for the first lookup";
  // A fresh applications() scan replaces the one lookups use, so the entry written after the first
  // lookup is now found.
  directory.applications(directory.defaultRoots());
  EXPECT_TRUE(editor());
}

TEST_F(DesktopEntriesTest, IconsComeFromTheEntry) {
  QImage square(64, 64, QImage::Format_ARGB32);
  square.fill(Qt::red);
  const fs::path picture = folder / "atlas.png";
  ASSERT_TRUE(square.save(QString::fromStdString(picture.string())));
  entry(user("atlas.desktop"), "Name=Atlas\nIcon=" + picture.string() + "\n");
  entry(user("plain.desktop"), "Name=Plain\n");

  // Entries come back in id order, so atlas.desktop is first and plain.desktop second.
  auto apps = directory.applications(directory.defaultRoots());
  ASSERT_EQ(apps.size(), 2u);
  EXPECT_EQ(apps[0].icon, picture.string());
  EXPECT_EQ(apps[1].icon, "");

  Image icon = directory.icon(apps[0]);
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon.qimage()->size(), QSize(64, 64));
  // The image keeps its 64 by 64 pixels but is expected to carry a device pixel ratio of 2.
  EXPECT_EQ(icon.qimage()->devicePixelRatio(), 2.0);
  EXPECT_EQ(icon.qimage()->pixelColor(32, 32), QColor(Qt::red));
  EXPECT_FALSE(directory.icon(apps[1]));
  // iconOfEntry reads the Icon value from an entry file, and gives an empty string for a file that
  // is not an entry.
  EXPECT_EQ(DesktopEntryDirectory::iconOfEntry(user("atlas.desktop").string()), picture.string());
  EXPECT_EQ(DesktopEntryDirectory::iconOfEntry((folder / "atlas.png").string()), "");
}

// installedEntry gives the path from the first root that has the id, and only when that entry is
// valid and shown. A hidden user entry therefore hides a system one, and a missing TryExec program
// or an id that climbs out of the roots with ".." gives an empty string.
TEST_F(DesktopEntriesTest, AnInstalledEntryIsTheFirstRootsWhenValidAndShown) {
  entry(system("shot.desktop"), "Name=Shot\n");
  EXPECT_EQ(directory.installedEntry("shot.desktop"), system("shot.desktop").string());
  entry(vendor("other.desktop"), "Name=Other\n");
  EXPECT_EQ(directory.installedEntry("other.desktop"), vendor("other.desktop").string());
  // The user's hidden entry hides the system's.
  entry(user("shot.desktop"), "Name=Shot\nHidden=true\n");
  EXPECT_EQ(directory.installedEntry("shot.desktop"), "");
  entry(user("uninstalled.desktop"), "Name=Gone\nTryExec=/nonexistent/gone\n");
  EXPECT_EQ(directory.installedEntry("uninstalled.desktop"), "") << "its program is missing";
  EXPECT_EQ(directory.installedEntry("missing.desktop"), "");
  EXPECT_EQ(directory.installedEntry("../sys1/applications/shot.desktop"), "");
}

}  // namespace
}  // namespace orlune::platform::linux_desktop
