// Running applications seen through the session's desktop entries, with entries of the
// test's own in private data folders.

#include <gmock/gmock.h>
#include <sys/stat.h>

#include <QColor>
#include <QImage>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/linux/desktop_entries.h"
#include "support/temp_folder.h"
#include "x11_fixture.h"

namespace orlune::x11test {
namespace {

namespace fs = std::filesystem;
using platform::RunningApplicationPtr;

class X11DesktopEntriesTest : public X11Test {
 protected:
  void SetUp() override {
    X11Test::SetUp();
    if (HasFatalFailure()) return;
    fs::create_directories(folder / "home/applications");
    fs::create_directories(folder / "system");
    // Every launch of an entry leaves its word in the log.
    const fs::path script = folder / "mark.sh";
    write(script, "#!/bin/sh\necho \"$1\" >> '" + (folder / "launched").string() + "'\n");
    ::chmod(script.c_str(), 0700);
    QImage blue(64, 64, QImage::Format_ARGB32);
    blue.fill(Qt::blue);
    ASSERT_TRUE(blue.save(QString::fromStdString((folder / "quill.png").string())));

    entry("org.example.Quill.desktop", "Quill Editor", "quill", "QuillWindow", "quill.png");
    entry("org.example.Ledger.desktop", "Ledger", "ledger", "LedgerWindow", "");
    entry("org.example.Slate.desktop", "Slate", "slate", "slate-instance", "");
    desktop->workspace().setDesktopEntryLookup(platform::x11::desktopEntryLookup(directory));
  }

  static void write(const fs::path& file, const std::string& text) {
    std::ofstream(file) << text;
  }
  void entry(const std::string& id, const std::string& name, const std::string& word,
             const std::string& windowClass, const std::string& icon) {
    std::string text = "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" +
                       (folder / "mark.sh").string() + " " + word + "\n";
    if (!windowClass.empty()) text += "StartupWMClass=" + windowClass + "\n";
    if (!icon.empty()) text += "Icon=" + (folder / icon).string() + "\n";
    write(entryPath(id), text);
  }
  std::string entryPath(const std::string& id) const {
    return (folder / "home/applications" / id).string();
  }
  std::string launched() const {
    std::ifstream in(folder / "launched");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  RunningApplicationPtr find(platform::ProcessID pid) {
    for (const auto& app : desktop->workspace().runningApplications())
      if (app->processIdentifier() == pid) return app;
    return nullptr;
  }

  orlune::testing::TempFolder folder;
  orlune::testing::ScopedEnv dataHome{"XDG_DATA_HOME", (folder / "home").string()};
  orlune::testing::ScopedEnv dataDirs{"XDG_DATA_DIRS", (folder / "system").string()};
  platform::linux_desktop::DesktopEntryDirectory directory;
};

TEST_F(X11DesktopEntriesTest, NamesRunningApplicationsByTheEntryOfTheirWindowClassOrInstance) {
  struct Case {
    QString name;
    QStringList qtOptions;
    std::string id, title;  // empty id: no entry matches
  };
  const std::vector<Case> cases = {
      {"QuillWindow", {}, "org.example.Quill.desktop", "Quill Editor"},
      // The class names no entry; the instance does.
      {"Unlisted", {"-name", "slate-instance"}, "org.example.Slate.desktop", "Slate"},
      // No stated class matches; the last part of an entry's id does.
      {"slate", {}, "org.example.Slate.desktop", "Slate"},
      {"Plain", {}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    auto window = startWindow(c.name, c.qtOptions);
    auto app = find(window->pid());
    ASSERT_TRUE(app);
    if (c.id.empty()) {
      EXPECT_EQ(app->localizedName(), c.name.toStdString());
      EXPECT_EQ(app->bundleIdentifier(), c.name.toStdString());
      EXPECT_EQ(app->bundlePath(), std::nullopt);
    } else {
      EXPECT_EQ(app->localizedName(), c.title);
      // The same identifier as the launcher's row of the installed application.
      EXPECT_EQ(app->bundleIdentifier(), c.id);
      EXPECT_EQ(app->bundlePath(), entryPath(c.id));
    }
    windows.push_back(std::move(window));
  }
  // The entry's picture wins over the red one the window carries.
  platform::Image icon = find(windows.front()->pid())->icon();
  ASSERT_FALSE(icon.isNull());
  EXPECT_EQ(icon.qimage()->pixelColor(16, 16), QColor(Qt::blue));
  EXPECT_EQ(launched(), "");
}

TEST_F(X11DesktopEntriesTest, ApplicationsRunningBeforeTheEntriesWereReadGetTheirEntry) {
  auto quill = startWindow("QuillWindow");
  // As at start-up: the workspace reads the running applications before it has the
  // lookup.
  platform::x11::X11Workspace workspace(desktop->connection(), own, dispatch);
  auto before = workspace.runningApplication(quill->pid());
  ASSERT_TRUE(before);
  EXPECT_EQ(before->localizedName(), "QuillWindow");
  EXPECT_EQ(before->icon().qimage()->pixelColor(16, 16), QColor(Qt::red));

  workspace.setDesktopEntryLookup(platform::x11::desktopEntryLookup(directory));
  auto app = workspace.runningApplication(quill->pid());
  ASSERT_TRUE(app);
  EXPECT_EQ(app->localizedName(), "Quill Editor");
  EXPECT_EQ(app->bundleIdentifier(), "org.example.Quill.desktop");
  EXPECT_EQ(app->icon().qimage()->pixelColor(16, 16), QColor(Qt::blue));

  // Opening its entry brings it forward instead of starting a second copy.
  auto plain = startWindow("Plain");
  EXPECT_TRUE(workspace.openApplication(entryPath("org.example.Quill.desktop"), true));
  EXPECT_TRUE(waitFor([&] { return activeWindow() == quill->window(); }));
  EXPECT_EQ(launched(), "");
}

TEST_F(X11DesktopEntriesTest, OpeningTheEntryOfARunningApplicationActivatesItAndLaunchesNothing) {
  auto quill = startWindow("QuillWindow");
  auto other = startWindow("Plain");
  ASSERT_EQ(activeWindow(), other->window());

  EXPECT_TRUE(desktop->workspace().openApplication(entryPath("org.example.Quill.desktop"), true));
  EXPECT_TRUE(waitFor([&] { return activeWindow() == quill->window(); }));

  // An entry that is not running starts; its launch is the only one.
  EXPECT_TRUE(desktop->workspace().openApplication(entryPath("org.example.Ledger.desktop"), true));
  EXPECT_TRUE(waitFor([&] { return launched().find("ledger") != std::string::npos; }));
  EXPECT_EQ(launched(), "ledger\n");
  EXPECT_TRUE(quill->isRunning());
}

TEST_F(X11DesktopEntriesTest, AWindowThatNamesNoEntryGetsTheEntryThatRunsItsProgram) {
  write(entryPath("org.example.Probe.desktop"),
        "[Desktop Entry]\nType=Application\nName=Probe\nExec=" ORLUNE_TEST_WINDOW "\n");
  directory.applications(directory.defaultRoots());
  auto probe = startWindow("Nameless");
  auto app = find(probe->pid());
  ASSERT_TRUE(app);
  EXPECT_EQ(app->localizedName(), "Probe");
  EXPECT_EQ(app->bundleIdentifier(), "org.example.Probe.desktop");

  // Its entry, opened, brings it forward.
  auto other = startWindow("QuillWindow");
  EXPECT_TRUE(desktop->workspace().openApplication(entryPath("org.example.Probe.desktop"), true));
  EXPECT_TRUE(waitFor([&] { return activeWindow() == probe->window(); }));
}

}  // namespace
}  // namespace orlune::x11test
