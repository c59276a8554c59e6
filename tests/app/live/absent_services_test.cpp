/*
 * Tests the start-up notices that tell the user which features stay off. absentServicesNotice
 * takes a services bundle, a tray flag, and optionally a session name and a screen-capture state.
 * It returns either an empty string or one newline-terminated line. The fixture copies the
 * simulated desktop's full services, and the tests null out members to stand for services the
 * session lacks. fileSearchNotice is checked the same way for each state of the file-name index.
 */
#include "app/live/absent_services.h"

#include <gtest/gtest.h>

#include "support/sim_fixture.h"

namespace orlune::live {
namespace {

using orlune::testing::SimDesktopTest;

class AbsentServicesNotice : public SimDesktopTest {
 protected:
  // A copy taken at construction, so nulling its members leaves the desktop's own services intact.
  platform::Services services = desktop.services();
};

TEST_F(AbsentServicesNotice, SaysNothingWhenEverythingIsThere) {
  // The second argument says a tray is running; the last notice test passes false to get the tray
  // message.
  EXPECT_EQ(absentServicesNotice(services, true), "");
}

TEST_F(AbsentServicesNotice, NamesWhatTheSessionLacksAndWhatStaysOff) {
  // With all four services missing, the notice names three abilities the session lacks and four
  // features that stay off.
  services.eventTaps = nullptr;
  services.eventPoster = nullptr;
  services.hotKeys = nullptr;
  services.accessibility = nullptr;
  EXPECT_EQ(absentServicesNotice(services, true),
            "orlune: this desktop session does not let programs watch the keyboard in every "
            "application, register system-wide shortcuts or move other applications' windows, "
            "so these stay off: Command-Tab switching, the launcher and window-command "
            "shortcuts, snippet expansion while typing and window layout commands.\n");
}

// Each row removes some services. off lists text that must appear in the notice and on lists text
// that must not. With only hot keys missing, the line still appears but nothing stays off.
TEST_F(AbsentServicesNotice, OffListFollowsWhichServicesAreMissing) {
  struct Case {
    bool taps, hotKeys, accessibility;
    std::vector<std::string> off, on;
  } cases[] = {
      // System hot keys still bring the launcher and window-command shortcuts.
      {false, true, true, {"Command-Tab switching", "snippet expansion"}, {"shortcuts", "layout"}},
      // The event tap still takes the shortcuts itself.
      {true, false, true, {}, {"Command-Tab", "stay off", "layout"}},
      {true, true, false, {"stay off: window layout commands."}, {"Command-Tab", "shortcuts"}},
  };
  for (const auto& c : cases) {
    // A fresh copy per case keeps one row's removals from carrying into the next.
    auto s = services;
    if (!c.taps) s.eventTaps = nullptr;
    if (!c.hotKeys) s.hotKeys = nullptr;
    if (!c.accessibility) s.accessibility = nullptr;
    std::string notice = absentServicesNotice(s, true);
    // rfind from position 0 is a starts-with test.
    EXPECT_EQ(notice.rfind("orlune: this desktop session does not let programs ", 0), 0u) << notice;
    // A single newline keeps the notice to one line.
    EXPECT_EQ(std::count(notice.begin(), notice.end(), '\n'), 1) << notice;
    for (const auto& word : c.off) EXPECT_NE(notice.find(word), std::string::npos) << notice;
    for (const auto& word : c.on) EXPECT_EQ(notice.find(word), std::string::npos) << notice;
  }
}

TEST_F(AbsentServicesNotice, NamesTheKindOfSession) {
  services.eventTaps = nullptr;
  // The session name replaces "desktop session". With only the event tap missing, two features are
  // listed, joined by "and".
  EXPECT_EQ(absentServicesNotice(services, true, "X11 session"),
            "orlune: this X11 session does not let programs watch the keyboard in every "
            "application, so these stay off: Command-Tab switching and snippet expansion while "
            "typing.\n");
  services.hotKeys = nullptr;
  services.accessibility = nullptr;
  EXPECT_EQ(absentServicesNotice(services, true, "Wayland session")
                .rfind("orlune: this Wayland session does not let programs watch the keyboard", 0),
            0u);
}

TEST_F(AbsentServicesNotice, SaysWhenScreenshotsStayOff) {
  services.eventTaps = nullptr;
  // notAllowed adds "capture the screen" to what the session lacks and screenshots to what stays
  // off.
  EXPECT_EQ(absentServicesNotice(services, true, "Wayland session", ScreenCapture::notAllowed),
            "orlune: this Wayland session does not let programs watch the keyboard in every "
            "application or capture the screen, so these stay off: Command-Tab switching, "
            "snippet expansion while typing and screenshots.\n");
  // Restoring the full services leaves only the capture state. A missing tool gets its own
  // sentence, and available yields nothing.
  services = desktop.services();
  EXPECT_EQ(absentServicesNotice(services, true, "X11 session", ScreenCapture::toolMissing),
            "orlune: its capture tool, orlune-screencapture, is not installed beside it, so "
            "screenshots stay off.\n");
  EXPECT_EQ(absentServicesNotice(services, true, "X11 session", ScreenCapture::available), "");
}

TEST_F(AbsentServicesNotice, ADesktopWithoutATraySaysHowToStop) {
  // The tray message comes even when every service is present.
  EXPECT_EQ(absentServicesNotice(services, false),
            "orlune: no system tray runs yet; the status menu shows as soon as one starts, "
            "until then stop orlune with Ctrl-C or the kill command.\n");
}

TEST(FileSearchNotice, SaysWhichIndexToInstallOnlyWhenItIsMissing) {
  using NameIndex = platform::linux_desktop::FileIndexTools::NameIndex;
  EXPECT_EQ(fileSearchNotice(NameIndex::ready), "");
  EXPECT_EQ(fileSearchNotice(NameIndex::notInstalled),
            "orlune: file search needs a file-name index: install plocate, whose index the "
            "system updates each day; until then file search finds nothing.\n");
  // A built-but-missing index tells of the daily update, but asks for no install.
  std::string notBuilt = fileSearchNotice(NameIndex::notBuilt);
  EXPECT_NE(notBuilt.find("each day"), std::string::npos) << notBuilt;
  EXPECT_EQ(notBuilt.find("install"), std::string::npos) << notBuilt;
}

}  // namespace
}  // namespace orlune::live
