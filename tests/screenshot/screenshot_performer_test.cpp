/*
 * Drives ScreenshotPerformer on the simulated desktop. Immediate commands start the capture tool
 * at once, while timed ones count down five seconds in the status item first, and any new action
 * replaces or cancels a pending countdown. The simulated processes, beeper, workspace and dispatch
 * clock let each test see which tool runs were made, with what arguments, and when failures beep.
 * The countdown is held by ScreenshotPerformer itself, so the fixture cancels it on teardown to
 * keep it from firing in a later test.
 */
#include "screenshot/screenshot_performer.h"

#include <gtest/gtest.h>

#include <fstream>

#include "app/caffeine_controller.h"
#include "app/defaults.h"
#include "app/status_bar_controller.h"
#include "screenshot/timed_capture_countdown.h"
#include "support/sim_fixture.h"
#include "support/temp_folder.h"

namespace orlune::screenshot {
namespace {

using Args = std::vector<std::string>;
using C = ScreenshotCommand::Case;
using platform::sim::SimDesktop;
using orlune::testing::fileMode;

class ScreenshotTest : public orlune::testing::SimDesktopTest {
 protected:
  ScreenshotTest() { settings::registerCmdTabDefaults(); }
  ~ScreenshotTest() override { ScreenshotPerformer::cancelTimedCapture(); }

  void startStatusItem() {
    // The status item exists only after this call, so tests that read button() call it first.
    status = std::make_unique<app::StatusBarController>([] {}, [] {}, [] {}, &caffeine);
  }
  platform::StatusButton& button() { return *desktop.statusBar.item()->button(); }
  std::vector<Args> captures() const { return desktop.processes.argumentsOf(SimDesktop::captureToolPath); }
  std::filesystem::path tmp() { return desktop.folders.temporaryFolder(); }
  std::string placeholder() { return (tmp() / ScreenshotPerformer::placeholderFileName).string(); }
  void advance(double seconds) { desktop.dispatch.advance(seconds); }

  app::CaffeineController caffeine;
  std::unique_ptr<app::StatusBarController> status;
};

TEST_F(ScreenshotTest, ImmediateActionsStartTheToolAtOnceWithThePlaceholderLast) {
  const std::pair<C, Args> cases[] = {
      {C::area, {"-i", "-u"}},
      {C::window, {"-i", "-W", "-u"}},
      {C::fullScreen, {"-u"}},
  };
  for (const auto& [command, arguments] : cases) ScreenshotPerformer::perform(command);
  auto runs = captures();
  ASSERT_EQ(runs.size(), std::size(cases));
  for (std::size_t i = 0; i < runs.size(); ++i) {
    Args expected = cases[i].second;
    // The placeholder path comes last, after the command's own arguments.
    expected.push_back(placeholder());
    EXPECT_EQ(runs[i], expected);
  }
  // The placeholder's folder is this user's alone; the file itself is never made.
  EXPECT_EQ(fileMode(tmp()), 0700u);
  EXPECT_FALSE(std::filesystem::exists(placeholder()));
}

TEST_F(ScreenshotTest, TimedActionsCountDownInTheStatusItemThenCapture) {
  startStatusItem();
  const std::pair<ScreenshotCommand, Args> cases[] = {
      {C::timed, {"-u"}},
      {C::timedArea, {"-i", "-u"}},
      {C::timedWindow, {"-l", "4711", "-u"}},
  };
  for (const auto& [command, arguments] : cases) {
    SCOPED_TRACE(std::string(command.rawValue()));
    std::size_t before = captures().size();
    // The callback's answer, 4711, is what timedWindow passes after -l; the other commands leave
    // it out of their arguments.
    ScreenshotPerformer::perform(command, [] { return 4711u; });
    // The title counts 5 down to 1, one step per simulated second, with the icon removed
    // meanwhile.
    for (int shown = 5; shown >= 1; --shown) {
      EXPECT_EQ(button().title(), std::to_string(shown));
      EXPECT_EQ(button().toolTip(), "Timed capture in " + std::to_string(shown));
      EXPECT_FALSE(button().image());
      EXPECT_EQ(captures().size(), before) << "nothing before the count ends";
      advance(1);
    }
    Args expected = arguments;
    expected.push_back(placeholder());
    ASSERT_EQ(captures().size(), before + 1);
    EXPECT_EQ(captures().back(), expected);
    EXPECT_EQ(button().title(), "");
    EXPECT_TRUE(button().image());
    EXPECT_EQ(ScreenshotPerformer::timedCaptureCountdown(), nullptr);
    advance(10);
    EXPECT_EQ(captures().size(), before + 1) << "the countdown fired once";
  }
}

TEST_F(ScreenshotTest, ASecondCountdownReplacesTheFirst) {
  startStatusItem();
  ScreenshotPerformer::perform(C::timed);
  advance(2);
  // Two seconds into the five-second count, the title reads 3.
  EXPECT_EQ(button().title(), "3");
  ScreenshotPerformer::perform(C::timedArea);
  // The new command restarts the count at 5.
  EXPECT_EQ(button().title(), "5");
  advance(4.5);
  // The first count would have ended 1.5 seconds ago, at 5 seconds from its start, yet nothing
  // ran.
  EXPECT_TRUE(captures().empty()) << "the first countdown never fires";
  EXPECT_EQ(button().title(), "1");
  // The second count's fifth second ends here, and only timedArea's arguments are used.
  advance(0.5);
  EXPECT_EQ(captures(), (std::vector<Args>{{"-i", "-u", placeholder()}}));
}

TEST_F(ScreenshotTest, AnyOtherActionCancelsAPendingCountdown) {
  startStatusItem();
  ScreenshotPerformer::perform(C::timed);
  advance(3);
  ScreenshotPerformer::perform(C::fullScreen);
  EXPECT_EQ(button().title(), "");
  EXPECT_TRUE(button().image()) << "the icon is back";
  EXPECT_EQ(captures(), (std::vector<Args>{{"-u", placeholder()}}));

  ScreenshotPerformer::perform(C::timed);
  // Opening the screenshot tool also cancels the pending count.
  ScreenshotPerformer::perform(C::openScreenshotApp);
  EXPECT_EQ(desktop.workspace.openedURLs(),
            (std::vector<std::string>{"file:///System/Applications/Utilities/Screenshot.app"}));
  EXPECT_TRUE(button().image());
  advance(10);
  EXPECT_EQ(captures().size(), 1u) << "no capture after either";
}

TEST_F(ScreenshotTest, ACancelledWindowDialogStartsNothing) {
  startStatusItem();
  ScreenshotPerformer::perform(C::timed);
  // A chooser that returns nothing ends the earlier count too and starts none.
  ScreenshotPerformer::perform(C::timedWindow, [] { return std::nullopt; });
  EXPECT_EQ(ScreenshotPerformer::timedCaptureCountdown(), nullptr);
  EXPECT_TRUE(button().image());
  advance(10);
  EXPECT_TRUE(captures().empty());
}

TEST_F(ScreenshotTest, WithoutAStatusItemTheCountdownStillCaptures) {
  ScreenshotPerformer::perform(C::timed);
  // Without a status item only the timing is left, and the capture still comes at five seconds.
  advance(5);
  EXPECT_EQ(captures(), (std::vector<Args>{{"-u", placeholder()}}));
}

TEST_F(ScreenshotTest, AToolThatCannotStartBeeps) {
  startStatusItem();
  desktop.processes.setFailsToStart(SimDesktop::captureToolPath, true);
  // A failed start is answered with one beep.
  ScreenshotPerformer::perform(C::area);
  EXPECT_EQ(desktop.beeper.count, 1);
  ScreenshotPerformer::perform(C::timed);
  advance(4);
  EXPECT_EQ(desktop.beeper.count, 1);
  // The timed attempt fails, and beeps, only when its fifth second ends.
  advance(1);
  EXPECT_EQ(desktop.beeper.count, 2);
  EXPECT_TRUE(button().image()) << "the countdown had ended";
  EXPECT_EQ(desktop.processes.failedStarts, 2);

  // The same with the tool missing altogether, as on Linux.
  desktop.processes.removeTool(SimDesktop::captureToolPath);
  ScreenshotPerformer::perform(C::fullScreen);
  EXPECT_EQ(desktop.beeper.count, 3);
}

TEST_F(ScreenshotTest, NoScreenshotApplicationToOpenBeeps) {
  ScreenshotPerformer::perform(C::openScreenshotApp);
  EXPECT_EQ(desktop.beeper.count, 0);
  // The opening is still attempted and recorded, but the refusal beeps.
  desktop.workspace.refusesURLs = true;
  ScreenshotPerformer::perform(C::openScreenshotApp);
  EXPECT_EQ(desktop.beeper.count, 1);
  EXPECT_EQ(desktop.workspace.openedURLs().size(), 2u);
  EXPECT_TRUE(captures().empty());
}

TEST_F(ScreenshotTest, NoCaptureWithoutAPrivateFolderForThePlaceholder) {
  // A file where the folder should be: the shared temporary folder is never the fallback.
  std::ofstream(tmp()) << "x";
  // With no private folder, nothing is started, one beep is given and no placeholder path is
  // offered.
  ScreenshotPerformer::perform(C::area);
  EXPECT_TRUE(captures().empty());
  EXPECT_EQ(desktop.beeper.count, 1);
  EXPECT_EQ(ScreenshotPerformer::placeholderFilePath(), std::nullopt);

  // A folder others can enter is narrowed first.
  std::filesystem::remove(tmp());
  std::filesystem::create_directory(tmp());
  std::filesystem::permissions(tmp(), std::filesystem::perms(0755));
  ScreenshotPerformer::perform(C::area);
  // After narrowing, the capture goes ahead with the usual arguments.
  EXPECT_EQ(captures(), (std::vector<Args>{{"-i", "-u", placeholder()}}));
  EXPECT_EQ(fileMode(tmp()), 0700u);
}

}  // namespace
}  // namespace orlune::screenshot
