#include "platform/linux/linux_workspace.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QImage>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/linux/qt_dispatch.h"
#include "support/temp_folder.h"

namespace orlune::platform::linux_desktop {
namespace {

TEST(LinuxWorkspace, KnowsOnlyItsOwnProcess) {
  linux_platform::QtDispatch dispatch;
  LinuxWorkspace workspace(dispatch);
  // The policy is set before listing, so the single entry must report it.
  workspace.setOwnActivationPolicy(ActivationPolicy::accessory);

  auto apps = workspace.runningApplications();
  ASSERT_EQ(apps.size(), 1u);
  EXPECT_EQ(apps[0]->processIdentifier(), ::getpid());
  EXPECT_EQ(workspace.ownProcessIdentifier(), ::getpid());
  EXPECT_EQ(apps[0]->activationPolicy(), ActivationPolicy::accessory);
  EXPECT_EQ(workspace.runningApplication(::getpid()), apps[0]);
  EXPECT_EQ(workspace.runningApplication(::getppid()), nullptr);
  EXPECT_FALSE(apps[0]->hide()) << "nothing on these desktops hides a whole application";
}

TEST(LinuxWorkspace, OpensOnlyWhatIsAddressed) {
  linux_platform::QtDispatch dispatch;
  LinuxWorkspace workspace(dispatch);
  // None of these has a scheme. The empty file path below is refused too.
  for (const char* url : {"", "no scheme here", "relative/path"})
    EXPECT_FALSE(workspace.openURL(url)) << url;
  EXPECT_FALSE(workspace.openFile(""));
}

TEST(LinuxWorkspace, AURLWithAStandInOpensThroughIt) {
  linux_platform::QtDispatch dispatch;
  LinuxWorkspace workspace(dispatch);
  const std::string url = "file:///Elsewhere/Shooter.app";
  int opened = 0;
  bool answer = false;
  // The handler's return value becomes openURL's answer. The counter shows it was asked both
  // times.
  workspace.standInFor(url, [&] {
    ++opened;
    return answer;
  });
  EXPECT_FALSE(workspace.openURL(url));
  answer = true;
  EXPECT_TRUE(workspace.openURL(url));
  EXPECT_EQ(opened, 2);
  EXPECT_FALSE(workspace.openURL("relative/path"));
  EXPECT_EQ(opened, 2) << "other URLs never reach it";
}

// Waits, at most the given time, for a file to be moved into the folder.
bool fileArrives(const std::filesystem::path& file, std::chrono::milliseconds limit) {
  // The watch is nonblocking, so the drain loop stops once no events are left. IN_MOVED_TO catches
  // the script's rename, and IN_CLOSE_WRITE catches a file written in place.
  const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (watch < 0) return false;
  inotify_add_watch(watch, file.parent_path().c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The file is checked before any wait, because it may already be there. After that, a wake from
  // poll is only a cue to check again, and the events themselves are thrown away.
  bool arrived = std::filesystem::exists(file);
  while (!arrived) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd ready{watch, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(left.count())) > 0) {
      char events[4096];
      while (::read(watch, events, sizeof events) > 0) {
      }
    }
    arrived = std::filesystem::exists(file);
  }
  ::close(watch);
  return arrived;
}

TEST(LinuxWorkspace, OpeningADesktopEntryLaunchesItsProgramWithItsFieldCodes) {
  testing::TempFolder folder;
  const auto marker = folder / "launched";
  const auto script = folder / "record.sh";
  // The script writes to a ".part" file first and then renames it, so the marker appears complete
  // in a single step.
  std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.part\" && mv \"$0.part\" "
                        << marker << "\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  const auto entry = folder / "atlas.desktop";
  // %c expands to the entry's Name and %k to its location. %f expands to nothing because no file
  // is given, so exactly two lines are expected.
  std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Atlas\nExec=" << script.string()
                       << " %c %k %f\n";

  linux_platform::QtDispatch dispatch;
  LinuxWorkspace workspace(dispatch);
  ASSERT_TRUE(workspace.openApplication(entry.string(), true));
  ASSERT_TRUE(fileArrives(marker, std::chrono::seconds(20)));
  std::ifstream in(marker);
  std::string name, location, rest;
  std::getline(in, name);
  std::getline(in, location);
  EXPECT_EQ(name, "Atlas");
  EXPECT_EQ(location, entry.string());
  EXPECT_FALSE(std::getline(in, rest)) << "no file was given: " << rest;

  EXPECT_FALSE(workspace.openApplication((folder / "missing.desktop").string(), true));
  // The script can be run, but it has no [Desktop Entry] content.
  EXPECT_FALSE(workspace.openApplication(script.string(), true)) << "not a desktop entry";
  EXPECT_FALSE(workspace.openApplication("", true));
}

TEST(LinuxWorkspace, DesktopEntriesShowTheIconOfTheirApplication) {
  testing::TempFolder folder;
  // The image is filled blue and has an absolute path, so its centre pixel at (32, 32) shows that
  // this picture, and no theme icon, was loaded.
  QImage square(64, 64, QImage::Format_ARGB32);
  square.fill(Qt::blue);
  const auto picture = folder / "atlas.png";
  ASSERT_TRUE(square.save(QString::fromStdString(picture.string())));
  const auto entry = folder / "atlas.desktop";
  std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Atlas\nExec=true\nIcon="
                       << picture.string() << "\n";

  linux_platform::QtDispatch dispatch;
  LinuxWorkspace workspace(dispatch);
  Image icon = workspace.iconForFile(entry.string());
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon.qimage()->pixelColor(32, 32), QColor(Qt::blue));
}

}  // namespace
}  // namespace orlune::platform::linux_desktop
